// scan_one_char: the formatted read of standard input, from the keyboard
// with echo and editing, or from a redirected file or pipe.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/terminal/terminal_backend.h"
#include "tests/support/child_run.h"
#include "tests/support/headless_machine.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

struct KeyboardScanCase {
  const char* keys;  // key script
  char stored;
  std::vector<std::string> rows;  // the screen's first rows after the read
  int cursor_row;
};

TEST(ScanOneChar, ReadsALineFromTheKeyboardWithEchoAndEditing) {
  const KeyboardScanCase cases[] = {
      {"c Enter", 'c', {"c", ""}, 2},
      {"\"  \" Enter Enter \"  d  \" Enter", 'd', {"", "", "  d", ""}, 4},
      {"x y Backspace Backspace Backspace z Enter", 'z', {"z"}, 2},
      {"a b Esc q Enter", 'q', {"ab\\", "q"}, 3},
      {"Up F1 Home e Enter", 'e', {"e"}, 2},
      {"\"xyz\" Enter", 'x', {"xyz"}, 2},
  };
  for (const KeyboardScanCase& c : cases) {
    HeadlessMachine m;
    std::vector<std::uint16_t> keys;
    const auto parsed = platform::parse_key_script(c.keys);
    ASSERT_TRUE(parsed) << parsed.error;
    keys = parsed.value;
    for (std::uint16_t k : keys) m.keys().push(k);
    // Keys after the line stay for the next read.
    m.keys().push(platform::key::esc);
    char out[2] = {'?', '?'};
    EXPECT_EQ(platform::scan_one_char(out), 1) << c.keys;
    EXPECT_EQ(out[0], c.stored) << c.keys;
    EXPECT_EQ(out[1], '\0') << c.keys;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(trimmed_row(m.console(), static_cast<int>(i) + 1), c.rows[i])
          << c.keys << ", row " << i + 1;
    }
    EXPECT_EQ(m.console().cursor_row(), c.cursor_row) << c.keys;
    EXPECT_EQ(m.console().cursor_column(), 1) << c.keys;
    EXPECT_EQ(m.keys().left(), 1u) << c.keys;
  }
}

TEST(ScanOneChar, EchoesAtTheCursor) {
  HeadlessMachine m;
  m.console().write_text("Enter Destination drive: ");
  m.keys().type("c\r");
  char out[2];
  ASSERT_EQ(platform::scan_one_char(out), 1);
  EXPECT_EQ(trimmed_row(m.console(), 1), "Enter Destination drive: c");
}

struct FileScanCase {
  const char* input;
  std::vector<int> results;  // of successive reads: the stored char, or -1
};

TEST(ScanOneChar, ReadsARedirectedFile) {
  const FileScanCase cases[] = {
      {"C\n", {'C', -1}},
      {"  \n\n  x\n", {'x', -1}},
      {"q", {'q', -1}},
      {"ab c\nd\n", {'a', 'd', -1}},
      {"\t\r\n  \n", {-1, -1}},
      {"", {-1}},
  };
  for (const FileScanCase& c : cases) {
    HeadlessMachine m;
    std::FILE* in = std::tmpfile();
    ASSERT_NE(in, nullptr);
    std::fputs(c.input, in);
    std::rewind(in);
    m.machine().redirected_input = in;
    for (std::size_t i = 0; i < c.results.size(); ++i) {
      char out[2] = {'?', '?'};
      const int r = platform::scan_one_char(out);
      if (c.results[i] < 0) {
        EXPECT_EQ(r, -1) << "input \"" << c.input << "\", read " << i;
      } else {
        EXPECT_EQ(r, 1) << "input \"" << c.input << "\", read " << i;
        EXPECT_EQ(out[0], c.results[i]) << "input \"" << c.input << "\", read " << i;
        EXPECT_EQ(out[1], '\0');
      }
    }
    // Nothing is echoed for a redirected read.
    EXPECT_EQ(trimmed_row(m.console(), 1), "");
    m.machine().redirected_input = nullptr;
    std::fclose(in);
  }
}

TEST(ScanOneChar, ASourceWithoutLineEndsGivesItsFirstCharacter) {
  // /dev/zero has no line end and no end: the read takes its first byte and
  // comes back rather than reading the rest of the line for ever.
  const testing_support::TempTree tree("machine-test");
  const ChildRun run = run_in_child([&] {
    if (std::freopen("/dev/zero", "r", stdin) == nullptr) std::_Exit(99);
    platform::Settings settings;
    settings.screen = "headless";
    settings.drives = "A=" + tree.root().string();
    platform::start_machine(settings, "machine_test");
    char out[2] = {'?', '?'};
    const int r = platform::scan_one_char(out);
    std::printf("%d %d %d\n", r, out[0], out[1]);
    std::fflush(stdout);
    std::_Exit(0);
  });
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "1 0 0\n");
}

TEST(ScanOneChar, ReadsAPipeLineByLineAndLeavesTheRestInIt) {
  // The writer keeps the pipe open: a read that waited for more input than
  // it needs would never come back. What the reads leave is still in the
  // pipe for a program run next.
  const testing_support::TempTree tree("machine-test");
  const ChildRun run = run_in_child([&] {
    read_from_open_pipe("x\n\n  y z\nrest\n");
    platform::Settings settings;
    settings.screen = "headless";
    settings.drives = "A=" + tree.root().string();
    platform::start_machine(settings, "machine_test");
    char first[2] = {'?', '?'};
    char second[2] = {'?', '?'};
    const int r1 = platform::scan_one_char(first);
    const int r2 = platform::scan_one_char(second);
    std::string rest(64, '\0');
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const ssize_t n = poll(&p, 1, 0) == 1 ? read(STDIN_FILENO, rest.data(), rest.size()) : 0;
    rest.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    std::printf("%d %c %d %c [%s]\n", r1, first[0], r2, second[0], rest.c_str());
    std::fflush(stdout);
    std::_Exit(0);
  });
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "1 x 1 y [rest\n]\n");
}

}  // namespace
