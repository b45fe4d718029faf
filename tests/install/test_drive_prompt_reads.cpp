// The installer's drive prompt on a real terminal, a slow pipe and no
// terminal at all: Ctrl+C ends it as DOS's console input does, the prompt
// shows while the read waits, and a run without a terminal says how to run
// unattended.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"
#include "tests/support/vterm_terminal.h"

namespace {

namespace fs = std::filesystem;

TEST(CtrlC, AtTheDrivePromptOnATerminalEndsInstall) {
  const testing_support::TempTree tree("ctrl-c-install");
  const fs::path root = tree.root();
  fs::copy(testing_support::build_path("examples/disk"), root / "A", fs::copy_options::recursive);
  fs::create_directories(root / "C");
  testing_support::VtermTerminal term{25, 80};
  std::string error;
  ASSERT_TRUE(term.start(testing_support::build_program("install"), {},
                         {{"WINLIB_DRIVES", "A=" + (root / "A").string() + ",C=" +
                                                (root / "C").string()}},
                         root / "A", &error))
      << error;
  ASSERT_TRUE(term.wait_for_text("Enter Destination drive:")) << term.screen_text();
  term.send("c\x03");
  const auto status = term.wait_for_exit();
  ASSERT_TRUE(status.has_value()) << term.screen_text();
  EXPECT_EQ(*status, 128 + SIGINT);
  EXPECT_FALSE(testing_support::swap_file_below(root));
  EXPECT_TRUE(term.in_normal_mode());
}

TEST(RedirectedInput, ThePromptShowsWhileTheReadWaitsForAPipe) {
  // The drive letter comes from a pipe whose writer is slow (a script that
  // works out the answer first): the prompt is on the terminal meanwhile.
  const testing_support::TempTree tree("slow-pipe");
  const fs::path root = tree.root();
  fs::copy(testing_support::build_path("examples/disk"), root / "A", fs::copy_options::recursive);
  fs::create_directories(root / "C");
  const fs::path fifo = root / "answer";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Read and write: the open does not wait for the program's end, and the
  // program's read waits for what this writes, not for an end of file.
  const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  testing_support::VtermTerminal term{25, 80};
  std::string error;
  ASSERT_TRUE(term.start("/bin/sh",
                         {"-c", "exec \"$0\" < \"$1\"",
                          testing_support::build_program("install").string(), fifo.string()},
                         {{"WINLIB_DRIVES", "A=" + (root / "A").string() + ",C=" +
                                                (root / "C").string()}},
                         root / "A", &error))
      << error;
  EXPECT_TRUE(term.wait_for_text("Enter Destination drive:")) << term.screen_text();
  ASSERT_EQ(write(writer, "C\n", 2), 2);
  EXPECT_TRUE(term.wait_for_text("HIT ANY KEY")) << term.screen_text();
  close(writer);
  term.kill(SIGTERM);
  EXPECT_EQ(term.wait_for_exit(), std::optional<int>(128 + SIGTERM));
  EXPECT_TRUE(term.in_normal_mode());
}

TEST(NoTerminal, TheMessageSaysHowToRunUnattended) {
  // run_program gives the program no controlling terminal.
  const testing_support::TempTree tree("no-terminal");
  fs::copy(testing_support::build_path("examples/disk"), tree / "A", fs::copy_options::recursive);
  const auto run = testing_support::run_program(testing_support::build_program("install"), {},
                                                tree / "A", {{"WINLIB_DRIVES", "A=" + (tree / "A").string()}});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("install: no terminal"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("set WINLIB_SCREEN=headless and give the keys in a key script "
                            "(WINLIB_KEYS)"),
            std::string::npos)
      << run.output;
}

}  // namespace
