// Screens of a screen file laid over the current text window.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <string>

#include "tests/winlib/library_fixture.h"
#include "winlib/window_manager.h"

namespace {

namespace fs = std::filesystem;
using winlib_test::StartedLibrary;
using ShowScreenFile = StartedLibrary;

// A 2000-character screen, blank and NUL except for the given text placed at
// (x, y) from 1.
std::string screen_page(std::initializer_list<std::tuple<int, int, std::string>> texts,
                        char blank = ' ') {
  // 25 rows of 80 characters with no attribute bytes, half the size of a screen image.
  std::string page(2000, blank);
  // Every third character becomes NUL before the texts go in, so both kinds of blank are tried and
  // no text is broken up.
  for (std::size_t i = 0; i < page.size(); i += 3) page[i] = '\0';
  for (const auto& [x, y, text] : texts) {
    // (30, 3) lands at 2 * 80 + 29 = 189. A text longer than its row runs on into the next, and
    // one past the end would lengthen the page.
    page.replace(static_cast<std::size_t>((y - 1) * 80 + (x - 1)), text.size(), text);
  }
  return page;
}

TEST_F(ShowScreenFile, ShowsNonBlankCharactersInTheWindowColours) {
  machine().write_file('A', "install.scr",
                       screen_page({{30, 3, "TITLE"}, {1, 25, "#"}, {80, 1, "&"}}));
  // The dots make skipped characters visible: where the file has a space or NUL, the dot must
  // survive. Colours 14 on 1 give the attribute 0x1E checked below.
  ASSERT_EQ(winlib::draw_window(1, 1, 80, 25, 1, 0, 14, 1, 1, 0, 0, 0, '.'), 0);
  const platform::ScreenImage before = screen();
  ASSERT_EQ(winlib::show_screen_file(0, "install.scr"), 0);
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      // A screen image holds character and attribute in turn, so a row takes 160 bytes and (30, 3)
      // is at 2 * 160 + 58 = 378.
      const std::size_t at = static_cast<std::size_t>((y - 1) * 160 + (x - 1) * 2);
      std::uint8_t expected = before[at];
      if (y == 3 && x >= 30 && x < 35) expected = static_cast<std::uint8_t>("TITLE"[x - 30]);
      if (y == 25 && x == 1) expected = '#';
      if (y == 1 && x == 80) expected = '&';
      EXPECT_EQ(console().char_at(x, y), expected) << x << "," << y;
      EXPECT_EQ(console().attr_at(x, y), 0x1E) << x << "," << y;
    }
  }
  EXPECT_EQ(winlib::io_error(), 0);
}

TEST_F(ShowScreenFile, AReadOnlyScreenFileShows) {
  machine().write_file('A', "install.scr", screen_page({{30, 3, "TITLE"}}));
  // Showing only reads, so a file without write permission must do.
  fs::permissions(machine().dir('A') / "install.scr", fs::perms::owner_read);
  ASSERT_EQ(winlib::draw_window(1, 1, 80, 25, 1, 0, 14, 1, 1, 0, 0, 0, '.'), 0);
  EXPECT_EQ(winlib::show_screen_file(0, "install.scr"), 0);
  for (int x = 30; x < 35; ++x)
    EXPECT_EQ(console().char_at(x, 3), static_cast<std::uint8_t>("TITLE"[x - 30])) << x;
}

TEST_F(ShowScreenFile, ShowsOnlyThePartInsideTheTextWindow) {
  // Screen 0 is mostly 'x' and screen 1 has 'y' across the whole of row 5, so an 'x' on the
  // display would mean the wrong screen was read.
  machine().write_file('A', "back.scr",
                       screen_page({}, 'x') + screen_page({{1, 5, std::string(80, 'y')}}));
  paint_pattern();
  ASSERT_EQ(winlib::draw_window(10, 4, 20, 6, 2, 0, 15, 1, 1, 0, 0, 0, 0), 0);
  const platform::ScreenImage before = screen();
  ASSERT_EQ(winlib::show_screen_file(1, "A:\\BACK.SCR"), 0);
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      const std::size_t at = static_cast<std::size_t>((y - 1) * 160 + (x - 1) * 2);
      // Row 5 of the file is 80 characters wide, but only columns 10 to 20 lie in the text window.
      const bool shown = y == 5 && x >= 10 && x <= 20;
      EXPECT_EQ(console().char_at(x, y), shown ? 'y' : before[at]) << x << "," << y;
      // The attribute is the odd byte of each cell and must not change, inside the window or out.
      EXPECT_EQ(console().attr_at(x, y), before[at + 1]) << x << "," << y;
    }
  }
}

struct FailureRow {
  const char* name;
  std::size_t file_size;  // 0: no file
  std::int16_t n;
  std::int16_t status;
};

// Failure messages name the row.
void PrintTo(const FailureRow& row, std::ostream* os) { *os << row.name; }

class ShowScreenFileFailure : public StartedLibrary,
                              public ::testing::WithParamInterface<FailureRow> {};

TEST_P(ShowScreenFileFailure, ReturnsTheStatusAndLeavesTheScreen) {
  const FailureRow& row = GetParam();
  if (row.file_size != 0) {
    // Filled with a visible character, so that even a partly shown screen would alter the display.
    machine().write_file('A', "menu.scr", std::string(row.file_size, 'Q'));
  }
  ASSERT_EQ(winlib::draw_window(1, 1, 80, 25, 1, 0, 14, 1, 1, 0, 0, 0, 0), 0);
  const platform::ScreenImage before = screen();
  EXPECT_EQ(winlib::show_screen_file(row.n, "menu.scr"), row.status) << row.name;
  EXPECT_EQ(winlib::io_error(), row.status) << row.name;
  EXPECT_EQ(screen(), before) << row.name;
}

// In 3000 bytes, screen 0 is whole and screen 1 has only 1000 of its 2000 characters, which is an
// error and not a partial display. The names are built from the index because GoogleTest allows no
// spaces in them.
INSTANTIATE_TEST_SUITE_P(
    Rows, ShowScreenFileFailure,
    ::testing::Values(FailureRow{"second screen of a 3000-byte file", 3000, 1, -1},
                      FailureRow{"screen far past the end", 3000, 300, -1},
                      FailureRow{"missing file", 0, 0, ENOENT},
                      FailureRow{"negative screen number", 4000, -1, EINVAL}),
    [](const auto& p) { return "row" + std::to_string(p.index); });

}  // namespace
