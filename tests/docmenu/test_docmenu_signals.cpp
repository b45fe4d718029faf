// docmenu ended from outside on a pseudo-terminal: its reader in a process
// group of its own that holds the terminal's foreground, an ending signal
// that takes the reader's own children along, and a start after SIGKILL.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"
#include "tests/support/vterm_terminal.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::build_path;
using testing_support::VtermTerminal;

// A reader that notes docmenu's process id and process group, its own
// process group and the terminal's foreground group (fields 5 and 8 of
// /proc/PID/stat), starts a sleep of its own and waits.
constexpr const char* sleeping_reader =
    "#!/bin/sh\n"
    "set -- $(cat /proc/$PPID/stat)\n"
    "echo \"$PPID $5\" > GROUPS.TXT\n"
    "set -- $(cat /proc/$$/stat)\n"
    "echo \"$5 $8\" >> GROUPS.TXT\n"
    "sleep 60 &\n"
    "echo $! > SLEEP.PID\n"
    "echo 'reader waiting'\n"
    "wait\n";

// The process runs and is not a zombie waiting to be reaped.
bool process_running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

class DocmenuSignals : public ::testing::Test {
 protected:
  testing_support::TempTree tree{"docmenu-signals"};
  fs::path root = tree.root();
  fs::path docs = root / "A" / "DOCS";

  void SetUp() override {
    fs::create_directories(docs.parent_path());
    fs::copy(build_path("examples/docs"), docs, fs::copy_options::recursive);
    fs::create_directories(root / "C");
  }
  // Starts docmenu on term; with a shell that keeps the session, as a
  // user's shell does, docmenu is no session leader, whose end would hang up
  // the terminal's foreground group.
  // from_shell: started by a shell that says how it ended. The reader runs
  // as the user there: the test reads its process ids and groups.
  void start(VtermTerminal& term, bool from_shell = false) {
    std::string error;
    const fs::path program = from_shell ? fs::path("/bin/sh") : docs / "docmenu";
    std::vector<std::string> args;
    if (from_shell) {
      args = {"-c", "\"$0\"; echo \"docmenu ended $?\"; sleep 10", (docs / "docmenu").string()};
    }
    ASSERT_TRUE(term.start(program, args,
                           {{"WINLIB_DRIVES", "A=" + (root / "A").string() + ",C=" +
                                                  (root / "C").string()},
                            {"WINLIB_HOST_PROGRAMS", from_shell ? "direct" : ""}},
                           docs, &error))
        << error;
    ASSERT_TRUE(term.wait_until([&] {
      return term.row_text(9).find("Choice ?") != std::string::npos && term.cell(80, 25).ch == U'┘';
    })) << term.screen_text();
  }
};

TEST_F(DocmenuSignals, SigtermWhileTheReaderRunsLeavesNoGrandchild) {
  {
    std::ofstream(docs / "tindera.exe", std::ios::trunc) << sleeping_reader;
  }
  fs::permissions(docs / "tindera.exe", fs::perms::owner_all);
  VtermTerminal term{25, 80};
  start(term, true);
  term.send("\r");
  ASSERT_TRUE(term.wait_for_text("reader waiting")) << term.screen_text();

  pid_t sleeper = 0;
  std::ifstream(docs / "SLEEP.PID") >> sleeper;
  ASSERT_GT(sleeper, 0);
  std::istringstream groups(testing_support::read_text(docs / "GROUPS.TXT"));
  pid_t docmenu = 0, docmenu_group = 0, group = 0, foreground = 0;
  groups >> docmenu >> docmenu_group >> group >> foreground;
  ASSERT_GT(docmenu, 0);
  EXPECT_NE(group, docmenu_group) << "the reader runs in a process group of its own";
  EXPECT_EQ(group, foreground) << "the reader holds the terminal's foreground";

  kill(docmenu, SIGTERM);
  ASSERT_TRUE(term.wait_for_text("docmenu ended " + std::to_string(128 + SIGTERM)))
      << term.screen_text();
  // The sleep was sent the signal with its group; it may take a moment to
  // end on a loaded machine (the bound only matters when it does not).
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (process_running(sleeper) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(20ms);
  }
  const bool left = process_running(sleeper);
  if (left) kill(sleeper, SIGKILL);
  EXPECT_FALSE(left) << "the reader's sleep outlived docmenu";
  EXPECT_FALSE(testing_support::swap_file_below(docs));
  EXPECT_TRUE(term.in_normal_mode());
}

TEST_F(DocmenuSignals, AStartAfterSigkillReusesAndRemovesTheStaleSwapFiles) {
  {
    VtermTerminal term{25, 80};
    start(term);
    ASSERT_TRUE(testing_support::swap_file_below(docs));
    term.kill(SIGKILL);
    ASSERT_TRUE(term.wait_for_exit().has_value());
  }
  ASSERT_TRUE(testing_support::swap_file_below(docs)) << "nothing can run at SIGKILL";
  VtermTerminal term{25, 80};
  start(term);
  term.send("2\r");
  const auto status = term.wait_for_exit();
  ASSERT_TRUE(status.has_value()) << term.screen_text();
  EXPECT_EQ(*status, 0);
  EXPECT_FALSE(testing_support::swap_file_below(docs));
}

TEST_F(DocmenuSignals, EveryEndingSignalCleansUpAsSigtermDoes) {
  struct Case {
    int sig;
    const char* name;
  };
  const Case cases[] = {{SIGQUIT, "SIGQUIT"}, {SIGUSR1, "SIGUSR1"}, {SIGALRM, "SIGALRM"},
                        {SIGPIPE, "SIGPIPE"}, {SIGXFSZ, "SIGXFSZ"}, {SIGRTMIN + 2, "SIGRTMIN+2"}};
  for (const Case& c : cases) {
    VtermTerminal term{25, 80};
    start(term);
    ASSERT_TRUE(testing_support::swap_file_below(docs)) << c.name;
    term.kill(c.sig);
    const auto status = term.wait_for_exit();
    ASSERT_TRUE(status.has_value()) << c.name << "\n" << term.screen_text();
    EXPECT_EQ(*status, 128 + c.sig) << c.name;
    EXPECT_FALSE(testing_support::swap_file_below(docs)) << c.name;
    EXPECT_TRUE(term.in_normal_mode()) << c.name;
    EXPECT_TRUE(term.cursor_visible()) << c.name;
  }
}

}  // namespace
