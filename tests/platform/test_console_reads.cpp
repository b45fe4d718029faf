// Ctrl+C at the console's reads: the cooked line (the drive prompt) and
// the read with echo end the run as DOS does, with the clean-up of SIGINT;
// the BIOS key read hands it on as the key 0x2E03.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/machine/machine.h"
#include "tests/support/temp_tree.h"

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

}  // namespace
