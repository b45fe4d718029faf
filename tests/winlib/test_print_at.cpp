// Formatted text inside the current text window.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/winlib/library_fixture.h"
#include "winlib/window_manager.h"

namespace {

using winlib_test::StartedLibrary;

struct PrintRow {
  const char* name;
  platform::Rect window;
  std::int16_t x, y;
  const char* text;
  int column, row;  // absolute cell of the text's first character
};

// Failure messages name the row.
void PrintTo(const PrintRow& row, std::ostream* os) { *os << row.name; }

class PrintAt : public StartedLibrary, public ::testing::WithParamInterface<PrintRow> {};

TEST_P(PrintAt, PutsTheTextRelativeToTheTextWindow) {
  const PrintRow& row = GetParam();
  const platform::Rect& w = row.window;
  ASSERT_EQ(winlib::draw_window(static_cast<std::int16_t>(w.left), static_cast<std::int16_t>(w.top),
                                static_cast<std::int16_t>(w.right),
                                static_cast<std::int16_t>(w.bottom), 2, 0, 15, 1, 1, 0, 0, 0, 0),
            0);
  ASSERT_EQ(winlib::print_at(row.x, row.y, "%s", row.text), 0);
  const std::string text = row.text;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int x = row.column + static_cast<int>(i);
    EXPECT_EQ(console().char_at(x, row.row), static_cast<std::uint8_t>(text[i]))
        << row.name << " at " << x;
    EXPECT_EQ(console().attr_at(x, row.row), 0x1F) << row.name << " at " << x;
  }
  EXPECT_NE(console().char_at(row.column - 1, row.row), static_cast<std::uint8_t>(text[0]))
      << row.name;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PrintAt,
    ::testing::Values(PrintRow{"inside the frame", {25, 5, 55, 10}, 3, 2, "Hello", 27, 6},
                      PrintRow{"on the frame corner", {25, 5, 55, 10}, 1, 1, "Top", 25, 5},
                      PrintRow{"full screen", {1, 1, 80, 25}, 2, 24, "Last row", 2, 24},
                      PrintRow{"last cell of a row", {10, 3, 30, 8}, 21, 4, "Z", 30, 6}),
    [](const auto& p) { return "row" + std::to_string(p.index); });

TEST_F(StartedLibrary, PrintAtFormatsAndPassesPercentSignsThrough) {
  ASSERT_EQ(winlib::draw_window(1, 1, 80, 25, 1, 0, 14, 1, 1, 0, 0, 0, 0), 0);
  ASSERT_EQ(winlib::print_at(2, 3, "%d%% of %s", 75, "100%s"), 0);
  std::string shown;
  for (int x = 2; x < 14; ++x) shown.push_back(static_cast<char>(console().char_at(x, 3)));
  EXPECT_EQ(shown, "75% of 100%s");
  EXPECT_EQ(console().cursor_column(), 14);
  EXPECT_EQ(console().cursor_row(), 3);
}

TEST_F(StartedLibrary, PrintAtWrapsInsideTheWindow) {
  ASSERT_EQ(winlib::draw_window(10, 5, 14, 8, 1, 0, 14, 1, 1, 0, 0, 0, 0), 0);
  ASSERT_EQ(winlib::print_at(4, 2, "abc"), 0);
  EXPECT_EQ(console().char_at(13, 6), 'a');
  EXPECT_EQ(console().char_at(14, 6), 'b');
  EXPECT_EQ(console().char_at(10, 7), 'c');
  EXPECT_EQ(console().char_at(15, 6), ' ');
}

TEST_F(StartedLibrary, PrintAtCutsTheTextAt3999Characters) {
  ASSERT_EQ(winlib::draw_window(1, 1, 80, 25, 0, 0, 7, 0, 1, 0, 0, 0, 0), 0);
  const std::string text = std::string(4995, 'x') + "TAIL!";
  ASSERT_EQ(winlib::print_at(1, 1, "%s", text.c_str()), 0);
  // 3999 characters from (1,1) of an 80-column window end in column 80; the
  // whole text would end in column 41.
  EXPECT_EQ(console().cursor_x(), 80);
  for (int y = 1; y <= 25; ++y) {
    EXPECT_EQ(console().row_text(y).find('T'), std::string::npos) << "row " << y;
  }
}

}  // namespace
