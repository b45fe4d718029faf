// The viewer on a pseudo-terminal under a terminal emulator: a program of
// ours opens a full-screen window and views a 10 MB file; PgDn, PgDn, PgUp
// and Esc each show the right lines, and the terminal is given back; kept at
// work on a huge file, it ends within a second of SIGTERM.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"
#include "tests/support/vterm_terminal.h"

namespace {

namespace fs = std::filesystem;
using testing_support::VtermTerminal;

std::string line_text(int n) {
  char text[64];
  std::snprintf(text, sizeof text, "Line %07d of a file of ten megabytes", n);
  return text;
}

class ViewerOnTerminal : public ::testing::Test {
 protected:
  testing_support::TempTree tree{"viewer-term"};
  VtermTerminal term{25, 80};

  void TearDown() override {
    term.kill(SIGKILL);
    term.wait_for_exit();
  }
  // Rows 2-24 show `first` (or an empty row, when first_row_empty) and the
  // lines after it at column 3, inside the double frame.
  bool page_shows(int first, bool first_row_empty = false) {
    return term.wait_until([&] {
      for (int row = 2; row <= 24; ++row) {
        const int n = first + row - 2 - (first_row_empty ? 1 : 0);
        const std::string expected =
            first_row_empty && row == 2 ? "║" : "║ " + line_text(n);
        if (term.row_text(row).rfind(expected, 0) != 0) return false;
        if (first_row_empty && row == 2 && term.row_text(row).find("Line") != std::string::npos) {
          return false;
        }
      }
      return true;
    });
  }
};

TEST_F(ViewerOnTerminal, PagesATenMegabyteFile) {
  {
    std::ofstream out(tree / "BIG.TXT", std::ios::binary);
    for (int n = 1; out.tellp() < 10 * 1000 * 1000; ++n) out << line_text(n) << "\r\n";
  }
  ASSERT_GE(fs::file_size(tree / "BIG.TXT"), 10u * 1000u * 1000u);
  std::string error;
  ASSERT_TRUE(term.start(testing_support::build_path("tests/view_text_program"), {"BIG.TXT"},
                         {{"WINLIB_DRIVES", "A=" + tree.root().string()}}, tree.root(), &error))
      << error;

  ASSERT_TRUE(page_shows(1)) << term.screen_text();
  EXPECT_EQ(term.cell(1, 1).ch, U'╔');
  EXPECT_EQ(term.cell(80, 25).ch, U'╝');
  EXPECT_TRUE(testing_support::swap_file_below(tree.root()));

  term.send("\x1b[6~");  // PgDn
  ASSERT_TRUE(page_shows(24)) << term.screen_text();
  term.send("\x1b[6~");
  ASSERT_TRUE(page_shows(47)) << term.screen_text();
  term.send("\x1b[5~");  // PgUp: the page begins with the line break after line 24
  ASSERT_TRUE(page_shows(25, true)) << term.screen_text();

  term.send("\x1b");
  const auto status = term.wait_for_exit();
  ASSERT_TRUE(status.has_value()) << term.screen_text();
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(term.in_normal_mode());
  EXPECT_TRUE(term.cursor_visible());
  EXPECT_FALSE(testing_support::swap_file_below(tree.root()));
}

// The viewer kept at work on a sparse file of 64 GiB: a key script of End,
// Home, PgUp and PgDn without end, so that it never waits for a key. SIGTERM
// ends the run within a second, and the terminal and the disk are clean.
TEST_F(ViewerOnTerminal, SigtermWhileItPagesAHugeSparseFileEndsTheRunWithinASecond) {
  {
    std::ofstream out(tree / "HUGE.TXT", std::ios::binary);
    for (int n = 1; n <= 100; ++n) out << line_text(n) << "\r\n";
  }
  fs::resize_file(tree / "HUGE.TXT", std::uintmax_t{64} << 30);
  {
    std::ofstream out(tree / "HUGE.TXT", std::ios::binary | std::ios::in | std::ios::ate);
    for (int n = 1; n <= 100; ++n) out << "\r\n" << line_text(n);
  }
  {
    std::ofstream keys(tree / "keys");
    for (int n = 0; n < 200000; ++n) keys << "End PgUp PgUp Home PgDn PgDn End\n";
  }
  std::string error;
  ASSERT_TRUE(term.start(testing_support::build_path("tests/view_text_program"), {"HUGE.TXT"},
                         {{"WINLIB_DRIVES", "A=" + tree.root().string()},
                          {"WINLIB_KEYS", (tree / "keys").string()}},
                         tree.root(), &error))
      << error;
  ASSERT_TRUE(term.wait_until([&] { return testing_support::swap_file_below(tree.root()); }))
      << "the viewer did not start";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto sent = std::chrono::steady_clock::now();
  term.kill(SIGTERM);
  const auto status = term.wait_for_exit();
  const auto took = std::chrono::steady_clock::now() - sent;
  ASSERT_TRUE(status.has_value()) << term.screen_text();
  EXPECT_EQ(*status, 128 + SIGTERM) << term.screen_text();
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_TRUE(term.in_normal_mode());
  EXPECT_TRUE(term.cursor_visible());
  EXPECT_FALSE(testing_support::swap_file_below(tree.root()));
}

}  // namespace
