// Frames, fills, shadows, lines and the cursor, checked cell by cell.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/winlib/library_fixture.h"
#include "winlib/library_state.h"
#include "winlib/window_manager.h"

namespace {

using winlib_test::StartedLibrary;

// The first two fields go into draw_window; the eight bytes of the last line are the characters
// expected in the ring, in the screen's own character codes.
struct FrameRow {
  std::int16_t style;
  std::int16_t frame_char;
  std::uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

// The test framework finds this by its argument type and uses it in messages in place of a dump of
// the row's bytes.
void PrintTo(const FrameRow& row, std::ostream* os) { *os << "style " << row.style; }

class FrameStyles : public StartedLibrary, public ::testing::WithParamInterface<FrameRow> {};

TEST_P(FrameStyles, DrawsTheRingTheFillAndTheColours) {
  const FrameRow& row = GetParam();
  // The screen is covered with other content first, so a ring or inside cell that draw_window
  // skips does not pass by chance.
  paint_pattern();
  ASSERT_EQ(winlib::draw_window(10, 5, 20, 9, row.style, 0, 14, 1, 1, 0, 0, row.frame_char, '.'),
            0);
  const std::string where = "style " + std::to_string(row.style);
  for (int y = 5; y <= 9; ++y) {
    for (int x = 10; x <= 20; ++x) {
      // Starts from the fill character and lets the edges override it, corners last: (10,5)
      // becomes the horizontal character and then the top left corner, (10,7) the vertical one,
      // and (15,7) stays a dot.
      std::uint8_t expected = '.';
      if (y == 5 || y == 9) {
        expected = row.horizontal;
        if (x == 10) expected = y == 5 ? row.top_left : row.bottom_left;
        if (x == 20) expected = y == 5 ? row.top_right : row.bottom_right;
      } else if (x == 10 || x == 20) {
        expected = row.vertical;
      }
      EXPECT_EQ(console().char_at(x, y), expected) << where << " at " << x << "," << y;
      // Foreground 14 on background 1 gives 1 * 16 + 14 = 0x1E, for frame and fill alike.
      EXPECT_EQ(console().attr_at(x, y), 0x1E) << where << " at " << x << "," << y;
    }
  }
  // The text window left behind includes the frame, and the attribute stays set for text printed
  // later.
  EXPECT_EQ(console().window(), (platform::Rect{10, 5, 20, 9})) << where;
  EXPECT_EQ(console().attribute(), 0x1E) << where;
}

// Styles 1 to 4 have their own line characters, and style 5 builds the whole ring from the
// character passed in. Other styles, below or above that range, draw a ring of code 0 and ignore
// the character. The tests are named by index because the framework allows only letters and digits
// there.
INSTANTIATE_TEST_SUITE_P(
    Rows, FrameStyles,
    ::testing::Values(FrameRow{1, 0, 0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
                      FrameRow{2, 0, 0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
                      FrameRow{3, 0, 0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},
                      FrameRow{4, 0, 0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},
                      FrameRow{5, 177, 177, 177, 177, 177, 177, 177},
                      FrameRow{0, 177, 0, 0, 0, 0, 0, 0},
                      FrameRow{6, 177, 0, 0, 0, 0, 0, 0},
                      FrameRow{-1, 42, 0, 0, 0, 0, 0, 0}),
    [](const auto& p) { return "row" + std::to_string(p.index); });

// A rectangle of screen cells, counted from 1, with all four edges belonging to it.
struct Area {
  int left, top, right, bottom;
  bool holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

struct ShadowRow {
  const char* name;
  Area window;
  std::int16_t shadow_kind, shadow_position;
  std::vector<Area> shadow;  // cells that take the shadow colours
};

// Failure messages name the row.
void PrintTo(const ShadowRow& row, std::ostream* os) { *os << row.name; }

class Shadows : public StartedLibrary, public ::testing::WithParamInterface<ShadowRow> {};

// Every cell outside the window either is a shadow cell (its character kept,
// attribute 0x08) or is untouched.
TEST_P(Shadows, ColourExactlyTheShadowCells) {
  const ShadowRow& row = GetParam();
  paint_pattern();
  // The image has two bytes a cell, character then attribute, and 160 bytes a row. It is taken
  // before the window is drawn, as it is the reference for every cell outside.
  const platform::ScreenImage before = screen();
  const Area& w = row.window;
  ASSERT_EQ(winlib::draw_window(static_cast<std::int16_t>(w.left), static_cast<std::int16_t>(w.top),
                                static_cast<std::int16_t>(w.right),
                                static_cast<std::int16_t>(w.bottom), 2, row.shadow_kind, 15, 1,
                                row.shadow_position, 8, 0, 0, 0),
            0);
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      if (w.holds(x, y)) continue;
      // The shadow is the union of the listed areas; an empty list means that no cell may change.
      bool in_shadow = false;
      for (const Area& a : row.shadow) in_shadow = in_shadow || a.holds(x, y);
      // Cell (23,6) is at 5 * 160 + 22 * 2 = 844, its attribute at 845.
      const std::size_t at = static_cast<std::size_t>((y - 1) * 160 + (x - 1) * 2);
      EXPECT_EQ(console().char_at(x, y), before[at]) << row.name << " at " << x << "," << y;
      EXPECT_EQ(console().attr_at(x, y), in_shadow ? 0x08 : before[at + 1])
          << row.name << " at " << x << "," << y;
    }
  }
}

// The shadow is the window moved by one row and by two columns for kind 1 or one column for kind
// 2, less the part the window covers. The first window, 25 to 55 by 5 to 10, moves to 23 to 53 by
// 6 to 11: two columns show at its left and row 11 below. In the top left corner everything that
// shows would be off the screen, so the list is empty.
INSTANTIATE_TEST_SUITE_P(
    Rows, Shadows,
    ::testing::Values(
        ShadowRow{"launcher menu, two columns lower left", {25, 5, 55, 10}, 1, 1,
                  {{23, 6, 24, 11}, {25, 11, 53, 11}}},
        ShadowRow{"one column lower right", {10, 5, 20, 8}, 2, 3, {{21, 6, 21, 9}, {11, 9, 20, 9}}},
        ShadowRow{"two columns upper left", {10, 5, 20, 9}, 1, 2, {{8, 4, 9, 8}, {10, 4, 18, 4}}},
        ShadowRow{"one column upper right", {10, 5, 20, 9}, 2, 4, {{21, 4, 21, 8}, {11, 4, 20, 4}}},
        ShadowRow{"position 7 is lower left", {25, 5, 55, 10}, 1, 7,
                  {{23, 6, 24, 11}, {25, 11, 53, 11}}},
        ShadowRow{"kind 0 has no shadow", {10, 5, 20, 9}, 0, 3, {}},
        ShadowRow{"kind 3 has no shadow", {10, 5, 20, 9}, 3, 1, {}},
        // Cells off the screen are skipped, and never wrap onto the next row.
        ShadowRow{"right edge", {70, 5, 80, 9}, 1, 3, {{72, 10, 80, 10}}},
        ShadowRow{"bottom edge", {10, 20, 20, 25}, 1, 1, {{8, 21, 9, 25}}},
        ShadowRow{"top left corner", {1, 1, 10, 5}, 1, 2, {}}),
    [](const auto& p) { return "row" + std::to_string(p.index); });

TEST_F(StartedLibrary, DrawWindowSetsValuesOneToThirteenOnly) {
  // Both stored sets get recognizable values first. The call must replace thirteen values of the
  // current set, keep its number 4, and leave the previous set alone: it does not move current to
  // previous by itself.
  winlib::WindowParams previous;
  previous.left = 3;
  previous.number = 2;
  winlib::WindowParams current;
  current.number = 4;
  winlib::library().window.set_previous(previous);
  winlib::library().window.set_current(current);
  ASSERT_EQ(winlib::draw_window(1, 1, 80, 25, 1, 0, 14, 1, 1, 0, 0, 0, 0), 0);
  const winlib::WindowParams expected{1, 1, 80, 25, 1, 0, 14, 1, 1, 0, 0, 0, 0, 4};
  EXPECT_EQ(winlib::library().window.current(), expected);
  EXPECT_EQ(winlib::library().window.previous(), previous);
}

TEST_F(StartedLibrary, BrightBackgroundSetsTheTopBit) {
  // Background 12 with foreground 15 gives 12 * 16 + 15 = 0xCF. Backgrounds from 8 up need bit 7,
  // and it has to reach the frame, the inside and the text attribute.
  ASSERT_EQ(winlib::draw_window(5, 5, 9, 7, 1, 0, 15, 12, 1, 0, 0, 0, ' '), 0);
  EXPECT_EQ(console().attr_at(5, 5), 0xCF);
  EXPECT_EQ(console().attr_at(7, 6), 0xCF);
  EXPECT_EQ(console().attribute(), 0xCF);
}

TEST_F(StartedLibrary, WildCoordinatesStayOnTheScreen) {
  paint_pattern();
  // The frame and the shadow stay at the far coordinates and are not pulled in to the screen's
  // edge, so all visible cells belong to the inside. ASSERT in the loop ends the test at the first
  // wrong cell rather than reporting up to 2000.
  ASSERT_EQ(winlib::draw_window(-30000, -30000, 30000, 30000, 1, 1, 14, 1, 3, 8, 0, 0, '*'), 0);
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      ASSERT_EQ(console().char_at(x, y), '*') << x << "," << y;
      ASSERT_EQ(console().attr_at(x, y), 0x1E) << x << "," << y;
    }
  }
}

TEST_F(StartedLibrary, HorizontalLineChangesCharactersOnly) {
  paint_pattern();
  const platform::ScreenImage before = screen();
  // The characters for the left end, the middle and the right end come first, then both columns
  // and the row. Columns 1 and 80 lie just outside the line and must keep their content.
  ASSERT_EQ(winlib::draw_horizontal_line(195, 196, 180, 2, 79, 25), 0);
  for (int x = 1; x <= 80; ++x) {
    const std::size_t at = static_cast<std::size_t>(24 * 160 + (x - 1) * 2);
    std::uint8_t expected = x == 2 ? 195 : x == 79 ? 180 : 196;
    if (x == 1 || x == 80) expected = before[at];
    EXPECT_EQ(console().char_at(x, 25), expected) << "column " << x;
    EXPECT_EQ(console().attr_at(x, 25), before[at + 1]) << "column " << x;
  }
  // Column 1 of the other rows would show a line that ran on into a neighbouring row.
  for (int y = 1; y <= 24; ++y) {
    const std::size_t at = static_cast<std::size_t>((y - 1) * 160);
    EXPECT_EQ(console().char_at(1, y), before[at]) << "row " << y;
  }
}

TEST_F(StartedLibrary, VerticalLineChangesCharactersOnly) {
  paint_pattern();
  const platform::ScreenImage before = screen();
  // Here the order is top, middle and bottom character, then the column and both rows. Rows above
  // 3 and below 20 check that the line stops at its ends.
  ASSERT_EQ(winlib::draw_vertical_line(194, 179, 193, 40, 3, 20), 0);
  for (int y = 1; y <= 25; ++y) {
    const std::size_t at = static_cast<std::size_t>((y - 1) * 160 + 39 * 2);
    std::uint8_t expected = y == 3 ? 194 : y == 20 ? 193 : 179;
    if (y < 3 || y > 20) expected = before[at];
    EXPECT_EQ(console().char_at(40, y), expected) << "row " << y;
    EXPECT_EQ(console().attr_at(40, y), before[at + 1]) << "row " << y;
  }
}

TEST_F(StartedLibrary, FillWindowFillsTheInsideInTheTextAttribute) {
  ASSERT_EQ(winlib::draw_window(10, 5, 20, 9, 1, 0, 14, 1, 1, 0, 0, 0, 0), 0);
  // A colour other than the window's own shows that the fill takes the attribute in force now, not
  // the one the window was drawn with.
  console().set_attribute(0x4F);
  ASSERT_EQ(winlib::fill_window('#'), 0);
  for (int y = 5; y <= 9; ++y) {
    for (int x = 10; x <= 20; ++x) {
      const bool inside = x > 10 && x < 20 && y > 5 && y < 9;
      // Compares both ways: the inside, columns 11 to 19 of rows 6 to 8, must hold the character
      // and the ring must not.
      EXPECT_EQ(console().char_at(x, y) == '#', inside) << x << "," << y;
      EXPECT_EQ(console().attr_at(x, y), inside ? 0x4F : 0x1E) << x << "," << y;
    }
  }
  EXPECT_EQ(console().char_at(9, 6), ' ');
  EXPECT_EQ(console().char_at(21, 6), ' ');
}

TEST_F(StartedLibrary, CursorRoutines) {
  ASSERT_EQ(winlib::draw_window(25, 5, 55, 10, 2, 0, 15, 1, 1, 0, 0, 0, 0), 0);
  // Positions count from 1 at the window's corner, frame included: column 25 + 3 - 1 = 27, row 5 +
  // 2 - 1 = 6.
  EXPECT_EQ(winlib::move_cursor(3, 2), 0);
  EXPECT_EQ(console().cursor_column(), 27);
  EXPECT_EQ(console().cursor_row(), 6);
  winlib::hide_cursor();
  EXPECT_EQ(console().cursor_shape(), platform::CursorShape::hidden);
  winlib::show_cursor();
  EXPECT_EQ(console().cursor_shape(), platform::CursorShape::underline);
}

}  // namespace
