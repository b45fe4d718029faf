// The bytes a frame costs: what changed and nothing more, written from a
// terminal description given here (an xterm's strings), with no terminal.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/terminal/terminal_frame.h"
#include "platform/terminal/terminal_type.h"

namespace {

platform::TerminalAbilities xterm_like(int colours) {
  platform::TerminalAbilities can;
  can.cursor_address = "\x1b[%i%p1%d;%p2%dH";
  can.column_address = "\x1b[%i%p1%dG";
  can.clear_screen = "\x1b[H\x1b[2J";
  can.normal = "\x1b[m";
  // xterm-16color's: colours 8-15 as 90-97 and 100-107.
  can.foreground = "\x1b[%?%p1%{8}%<%t%p1%{30}%+%e%p1%{82}%+%;%dm";
  can.background = "\x1b[%?%p1%{8}%<%t%p1%'('%+%e%p1%{92}%+%;%dm";
  can.bold = "\x1b[1m";
  can.reverse = "\x1b[7m";
  can.cursor_hidden = "\x1b[?25l";
  can.cursor_normal = "\x1b[?25h";
  can.colours = colours;
  can.auto_margin = true;
  can.eats_newline = true;
  for (int c = 0; c < 256; ++c) {
    const bool ascii = c >= 0x20 && c < 0x7F;
    can.glyph[static_cast<std::size_t>(c)] = std::string(1, ascii ? static_cast<char>(c) : '?');
  }
  return can;
}

struct Cell {
  int x;  // from 1
  int y;
  char ch;
  std::uint8_t attr;
};

struct FrameCase {
  const char* what;
  int colours;
  std::vector<Cell> first;   // on a blank screen in 0x07
  std::vector<Cell> second;  // changed afterwards
  int cursor_x;              // of the second frame, from 0
  int cursor_y;
  std::string sent;          // what the second frame sends
};

platform::ScreenImage blank() {
  platform::ScreenImage cells{};
  for (std::size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = ' ';
    cells[i + 1] = 0x07;
  }
  return cells;
}

void put(platform::ScreenImage& cells, const Cell& c) {
  const auto at = static_cast<std::size_t>(((c.y - 1) * 80 + c.x - 1) * 2);
  cells[at] = static_cast<std::uint8_t>(c.ch);
  cells[at + 1] = c.attr;
}

// What a case's second frame sends, after its first frame (the cursor left at
// the start of row first_row) on a blank screen.
std::string second_frame(const platform::TerminalAbilities& can, const FrameCase& c, int first_row) {
  platform::FrameWriter writer(can);
  platform::ScreenImage cells = blank();
  for (const Cell& cell : c.first) put(cells, cell);
  std::string out;
  writer.frame(out, cells, 0, first_row, platform::CursorShape::underline, 80, 25);
  EXPECT_FALSE(out.empty()) << c.what;
  for (const Cell& cell : c.second) put(cells, cell);
  out.clear();
  writer.frame(out, cells, c.cursor_x, c.cursor_y, platform::CursorShape::underline, 80, 25);
  return out;
}

TEST(FrameWriter, SendsWhatChangedAndNothingElse) {
  const FrameCase cases[] = {
      {"nothing changed", 8, {}, {}, 0, 0, ""},
      {"one cell", 8, {}, {{10, 3, 'Q', 0x07}}, 0, 0, "\x1b[3;10HQ\x1b[1;1H"},
      {"the cursor stays after the last cell", 8, {}, {{10, 3, 'Q', 0x07}}, 10, 2,
       "\x1b[3;10HQ"},
      {"a short gap is sent again, not jumped", 8, {}, {{1, 1, 'a', 0x07}, {3, 1, 'b', 0x07}}, 3, 0,
       "a b"},
      {"a long gap is jumped along the row", 8, {}, {{1, 1, 'a', 0x07}, {20, 1, 'b', 0x07}}, 20, 0,
       "a\x1b[20Gb"},
      {"a colour, then back", 8, {}, {{1, 1, 'a', 0x16}, {2, 1, 'b', 0x07}}, 2, 0,
       "\x1b[33m\x1b[44ma\x1b[37m\x1b[40mb"},
      {"bold off needs the reset", 8, {}, {{1, 1, 'a', 0x0F}, {2, 1, 'b', 0x07}}, 2, 0,
       "\x1b[1ma\x1b[m\x1b[37m\x1b[40mb"},
      {"sixteen colours: bright as a colour of its own", 16, {},
       {{1, 1, 'a', 0x0F}, {2, 1, 'b', 0x07}}, 2, 0, "\x1b[97ma\x1b[37mb"},
      {"a gap in another colour is jumped", 8, {{2, 1, 'x', 0x1E}},
       {{1, 1, 'a', 0x07}, {3, 1, 'b', 0x07}}, 3, 0, "a\x1b[3Gb"},
  };
  for (const FrameCase& c : cases) EXPECT_EQ(second_frame(xterm_like(c.colours), c, 0), c.sent) << c.what;
}

// A row of cells from x on, one character each ("." for a blank).
std::vector<Cell> row_of(int x, int y, std::string_view text, std::uint8_t attr) {
  std::vector<Cell> cells;
  for (const char c : text) cells.push_back({x++, y, c == '.' ? ' ' : c, attr});
  return cells;
}

std::vector<Cell> joined(std::vector<Cell> a, const std::vector<Cell>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Where the terminal can erase cells in the colour set and go down a row,
// a shorter line costs an erase, not its blanks, and the next row begins
// with a line feed and the column, or at its start with a return and a line
// feed, where that is shorter than an address.
TEST(FrameWriter, BlanksAreErasedAndRowsFollowAsText) {
  const std::string text20 = "abcdefghijklmnopqrst";
  const FrameCase cases[] = {
      {"a shorter line: the rest erased", 16, row_of(1, 3, text20, 0x17),
       row_of(1, 3, "xy..................", 0x17), 0, 2, "\x1b[44mxy\x1b[18X\x1b[1G"},
      {"three blanks go as blanks", 16, row_of(1, 3, "abcde", 0x17), row_of(1, 3, "xy...", 0x17), 5,
       2, "\x1b[44mxy   "},
      {"an erase, then a move along the row", 16, row_of(1, 3, text20 + "Q", 0x17),
       row_of(1, 3, "xy..................R", 0x17), 21, 2,
       "\x1b[44mxy\x1b[18X\x1b[21GR"},
      {"no erase of a colour without bce", 16 + 1, row_of(1, 3, "abcdefghij", 0x17),
       row_of(1, 3, "x.........", 0x17), 10, 2, "\x1b[44mx         "},
      {"the next row from its start", 16, joined(row_of(3, 11, "aa", 0x07), row_of(3, 12, "bb", 0x07)),
       joined(row_of(3, 11, "cc", 0x07), row_of(3, 12, "dd", 0x07)), 4, 11,
       "\x1b[11;3Hcc\n\x1b[3Gdd"},
      {"the next row from its first column", 16,
       joined(row_of(1, 11, "aa", 0x07), row_of(1, 12, "bb", 0x07)),
       joined(row_of(1, 11, "cc", 0x07), row_of(1, 12, "dd", 0x07)), 2, 11, "\x1b[11;1Hcc\r\ndd"},
  };
  for (const FrameCase& c : cases) {
    platform::TerminalAbilities can = xterm_like(16);
    can.erase_chars = "\x1b[%p1%dX";
    can.carriage_return = "\r";
    can.cursor_down = "\n";
    // The row marked with 17 colours stands for a terminal without bce.
    can.back_colour_erase = c.colours == 16;
    EXPECT_EQ(second_frame(can, c, 2), c.sent) << c.what;
  }
}

TEST(FrameWriter, DirectColourTerminalGetsTheBrightColoursAsTheyLook) {
  // xterm-direct's strings: a number from 8 up is a red-green-blue value, so
  // the palette number 11 (yellow) would be a blue of 11, near black.
  platform::TerminalAbilities can = xterm_like(0x1000000);
  can.foreground =
      "\x1b[%?%p1%{8}%<%t3%p1%d%e38:2::%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:%p1%{255}%&%d%;m";
  can.background =
      "\x1b[%?%p1%{8}%<%t4%p1%d%e48:2::%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:%p1%{255}%&%d%;m";
  struct Case {
    std::uint8_t attr;
    const char* sent;
  };
  const Case cases[] = {
      {0x1E, "\x1b[38:2::255:255:85m\x1b[44m"},                  // yellow on blue
      {0x8F, "\x1b[38:2::255:255:255m\x1b[48:2::85:85:85m"},     // white on dark grey
      {0xC9, "\x1b[38:2::85:85:255m\x1b[48:2::255:85:85m"},      // light blue on light red
      {0x70, "\x1b[30m\x1b[47m"},                                // the palette's own
  };
  for (const Case& c : cases) {
    platform::FrameWriter writer(can);
    platform::ScreenImage cells = blank();
    std::string out;
    writer.frame(out, cells, 0, 0, platform::CursorShape::underline, 80, 25);
    put(cells, {1, 1, 'a', c.attr});
    put(cells, {2, 1, 'b', 0x00});
    out.clear();
    writer.frame(out, cells, 2, 0, platform::CursorShape::underline, 80, 25);
    EXPECT_EQ(out.substr(0, out.find('a')), c.sent) << std::hex << int{c.attr};
  }
}

TEST(FrameWriter, AfterForgetTheTerminalIsClearedAndEveryCellSent) {
  platform::FrameWriter writer(xterm_like(8));
  const platform::ScreenImage cells = blank();
  std::string first;
  writer.frame(first, cells, 0, 0, platform::CursorShape::underline, 80, 25);
  writer.forget();
  std::string again;
  writer.frame(again, cells, 0, 0, platform::CursorShape::underline, 80, 25);
  EXPECT_EQ(again, first);
  EXPECT_EQ(again.substr(0, 10), "\x1b[m\x1b[H\x1b[2J");
  EXPECT_GE(again.size(), 2000u);
}

TEST(FrameWriter, BottomRightCornerIsLeftOutWhereWritingItWouldScroll) {
  for (const bool eats_newline : {true, false}) {
    platform::TerminalAbilities can = xterm_like(8);
    can.eats_newline = eats_newline;
    platform::FrameWriter writer(can);
    platform::ScreenImage cells = blank();
    std::string out;
    writer.frame(out, cells, 0, 0, platform::CursorShape::underline, 80, 25);
    put(cells, {80, 25, 'Z', 0x07});
    put(cells, {79, 25, 'Y', 0x07});
    out.clear();
    writer.frame(out, cells, 0, 0, platform::CursorShape::underline, 80, 25);
    EXPECT_EQ(out.find('Z') != std::string::npos, eats_newline) << out;
    EXPECT_NE(out.find('Y'), std::string::npos) << out;
    // On a larger terminal the corner of the screen is no corner of the terminal.
    out.clear();
    writer.frame(out, cells, 0, 0, platform::CursorShape::underline, 81, 26);
    EXPECT_NE(out.find('Z'), std::string::npos) << eats_newline;
  }
}

struct ShortCase {
  const char* what;
  std::vector<Cell> second;  // written after a first frame of blank rows
  int cursor_y;              // from 0; -1 hidden
  int hidden;                // the screen row (0 or 24) the second frame leaves out
};

// On 24 rows the writer leaves out the row the program is not using: the
// cursor's row stays, and so does a row that changed while the other did
// not; otherwise the choice stays as it was.
TEST(FrameWriter, TwentyFourRowsLeaveOutTheRowNotInUse) {
  const ShortCase cases[] = {
      {"at first the top row goes", {}, -1, 0},
      {"the cursor on the top row", {}, 0, 24},
      {"the cursor on the bottom row", {}, 24, 0},
      {"the top row written", {{5, 1, 'T', 0x07}}, -1, 24},
      {"the bottom row written", {{5, 25, 'B', 0x07}}, -1, 0},
      {"both written: as before", {{5, 1, 'T', 0x07}, {5, 25, 'B', 0x07}}, -1, 0},
      {"the cursor wins over a change", {{5, 25, 'B', 0x07}}, 0, 24},
  };
  platform::TerminalAbilities can = xterm_like(8);
  can.glyph[0x1E] = "^";
  can.glyph[0x1F] = "v";
  for (const ShortCase& c : cases) {
    platform::FrameWriter writer(can);
    platform::ScreenImage cells = blank();
    std::string out;
    writer.frame(out, cells, 0, 0, platform::CursorShape::hidden, 80, 24);
    EXPECT_NE(out.find('^'), std::string::npos) << "the first frame's mark";
    for (const Cell& cell : c.second) put(cells, cell);
    out.clear();
    const auto shape = c.cursor_y < 0 ? platform::CursorShape::hidden
                                      : platform::CursorShape::underline;
    writer.frame(out, cells, 3, std::max(c.cursor_y, 0), shape, 80, 24);
    EXPECT_EQ(writer.hidden_row(), c.hidden) << c.what;
    // A frame that moves the rows is sent whole, with the mark towards the
    // hidden row; the other mark is gone.
    if (c.hidden == 24) {
      EXPECT_NE(out.find('v'), std::string::npos) << c.what;
    }
    EXPECT_EQ(out.find(c.hidden == 0 ? 'v' : '^'), std::string::npos) << c.what;
    for (const Cell& cell : c.second) {
      const bool shown = (cell.y - 1) != c.hidden;
      EXPECT_EQ(out.find(cell.ch) != std::string::npos, shown) << c.what << " " << cell.ch;
    }
    // Nothing changed since: nothing is sent.
    out.clear();
    writer.frame(out, cells, 3, std::max(c.cursor_y, 0), shape, 80, 24);
    EXPECT_EQ(out, "") << c.what;
  }
}

// The line-drawing character a description's acsc gives for a VT100 letter.
TEST(LineDrawingChar, IsWhatTheDescriptionLists) {
  const std::string xterm = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  const std::string linux_console = "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  const std::string odd = "q-x|0\x7F";  // a terminal of its own mapping
  struct Row {
    const std::string* acsc;
    char letter;
    char sent;
  };
  const Row rows[] = {
      {&xterm, 'q', 'q'}, {&xterm, 'a', 'a'}, {&xterm, '0', 0},
      {&linux_console, '0', '0'}, {&odd, 'q', '-'}, {&odd, 'x', '|'},
      {&odd, 'l', 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(platform::line_drawing_char(*r.acsc, r.letter), r.sent) << *r.acsc << " " << r.letter;
  }
  EXPECT_EQ(platform::line_drawing_char("", 'q'), 0);
  EXPECT_EQ(platform::line_drawing_char("q", 'q'), 0) << "a pair cut short";
}

// Cursor moves are filled in on a short path for their usual forms, and by
// curses for any other: both must give what the description says.
TEST(TerminfoWith, FillsInParametersAsTheDescriptionSays) {
  struct Case {
    const char* capability;
    int a;
    int b;
    const char* expected;
  };
  const Case cases[] = {
      {"\x1b[%i%p1%d;%p2%dH", 0, 0, "\x1b[1;1H"},
      {"\x1b[%i%p1%d;%p2%dH", 24, 79, "\x1b[25;80H"},
      {"\x1b[%i%p1%d;%p2%dH", 99, 199, "\x1b[100;200H"},
      {"\x1b[%i%p1%dG", 9, 0, "\x1b[10G"},
      {"\x1b[%p1%dG", 9, 0, "\x1b[9G"},
      {"%p2%d%%%p1%d", 3, 12, "12%3"},
      {"\x1b[%i%p1%d;%p2%dH$<5>", 1, 2, "\x1b[2;3H"},  // padding dropped
      // Forms for curses: arithmetic, a character parameter, a condition.
      {"\x1b[%p1%{1}%+%dX", 4, 0, "\x1b[5X"},
      {"\x1b=%p1%' '%+%c%p2%' '%+%c", 1, 2, "\x1b=!\""},
      {"\x1b[%?%p1%{8}%<%t%p1%{30}%+%e%p1%{82}%+%;%dm", 9, 0, "\x1b[91m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::terminfo_with(c.capability, c.a, c.b), c.expected)
        << c.capability << " with " << c.a << ", " << c.b;
  }
}

}  // namespace
