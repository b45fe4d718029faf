// Ctrl+C at the console's reads: the cooked line (the drive prompt) and
// the read with echo end the run as DOS does, with the clean-up of SIGINT;
// the BIOS key read hands it on as the key 0x2E03.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/machine/machine.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"
#include "tests/support/vterm_terminal.h"

namespace {

namespace fs = std::filesystem;

struct ReadCase {
  const char* what;
  const char* keys;
  std::function<void()> read;
  int status;
  std::string screen_row;  // row 1 of the screen at the end
};

// Each read runs in a child on a headless machine with the keys as its key
// script and a swap file registered: the status, the swap file, and the top
// row of the last screen tell what Ctrl+C did.
TEST(CtrlC, EndsConsoleReadsButIsAKeyToTheBiosRead) {
  const ReadCase cases[] = {
      {"cooked line at the drive prompt", "C Ctrl+C",
       [] {
         char out[2];
         platform::scan_one_char(out);
       },
       128 + SIGINT, "C^C"},
      {"read with echo", "x Ctrl+C",
       [] {
         platform::keyboard().read_char_echo();
         platform::keyboard().read_char_echo();
       },
       128 + SIGINT, "x^C"},
      {"BIOS key read", "Ctrl+C",
       [] {
         const std::uint16_t code = platform::keyboard().read_key();
         platform::console().write_text(code == 0x2E03 ? "key 2E03" : "other key");
         platform::end_program(0);
       },
       0, "key 2E03"},
      {"read without echo", "Ctrl+C",
       [] {
         const int c = platform::keyboard().read_char();
         platform::console().write_text(c == 3 ? "char 03" : "other");
         platform::end_program(0);
       },
       0, "char 03"},
  };
  for (const ReadCase& c : cases) {
    const testing_support::TempTree tree("ctrl-c");
    std::ofstream(tree / "keys.txt") << c.keys;
    const fs::path swap = tree / "win.dat";
    std::ofstream(swap) << "x";
    const fs::path dump = tree / "screen.txt";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      for (int sig : platform::ending_signals()) std::signal(sig, SIG_DFL);
      alarm(20);
      platform::Settings s;
      s.screen = "headless";
      s.drives = "A=" + tree.root().string();
      s.key_script = (tree / "keys.txt").string();
      s.screen_dump = dump.string();
      platform::start_machine(s, "console_reads_test");
      platform::register_cleanup_file(swap.string());
      c.read();
      std::_Exit(121);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << c.what;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.what;
    if (c.status != 0) {
      EXPECT_FALSE(fs::exists(swap)) << c.what;
    }
    // The last frame of the dump: its first row.
    const std::string text = testing_support::read_text(dump);
    const auto last = text.rfind("===\n");
    ASSERT_NE(last, std::string::npos) << c.what;
    std::string row = text.substr(last + 4, text.find('\n', last + 4) - last - 4);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    EXPECT_EQ(row, c.screen_row) << c.what;
  }
}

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
