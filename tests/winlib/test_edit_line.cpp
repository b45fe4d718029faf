// The line editor: key sequences on a field inside a window away from the
// screen's corner, with the cursor's cell and shape noted at every key read.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"
#include "tests/support/failing_allocation.h"
#include "tests/support/headless_machine.h"
#include "winlib/input_widgets.h"

namespace {

using namespace std::string_view_literals;

constexpr platform::Rect window{11, 6, 60, 12};
constexpr std::int16_t field_col = 5;
constexpr std::int16_t field_row = 3;
constexpr std::uint8_t text_attr = 0x1E;
constexpr int field_x = window.left + field_col - 1;  // absolute column of cell 0
constexpr int field_y = window.top + field_row - 1;

// A key source that notes, at every read, the cursor's cell in the field and
// the cursor's shape.
class CursorTrail : public platform::KeySource {
 public:
  CursorTrail(std::vector<std::uint16_t> keys, std::vector<int>& cells,
              std::vector<platform::CursorShape>& shapes)
      : queue_(std::move(keys)), cells_(cells), shapes_(shapes) {}
  std::optional<std::uint16_t> next_key(bool wait) override {
    const platform::Console& con = platform::console();
    cells_.push_back(con.cursor_y() == field_row ? con.cursor_x() - field_col : -100);
    shapes_.push_back(con.cursor_shape());
    return queue_.next_key(wait);
  }
  bool key_waiting() override { return queue_.key_waiting(); }

 private:
  platform::KeyQueue queue_;
  std::vector<int>& cells_;
  std::vector<platform::CursorShape>& shapes_;
};

// One edit on a fresh machine (so that the Insert toggle starts off): dots
// on the field's row, the text window and attribute of a dialogue.
struct LineRun {
  testing_support::HeadlessMachine machine;
  std::array<char, 81> text{};
  std::vector<int> cells;
  std::vector<platform::CursorShape> shapes;
  std::size_t keys_left = 0;

  LineRun(std::string_view initial, std::string_view script) {
    platform::Console& con = platform::console();
    for (int x = 1; x <= platform::screen_columns; ++x) con.put_cell(x, field_y, '.', 0x07);
    con.set_window(window);
    con.set_attribute(text_attr);
    std::copy(initial.begin(), initial.end(), text.begin());
    std::vector<std::uint16_t> keys;
    const auto parsed = platform::parse_key_script(script);
    EXPECT_TRUE(parsed) << script << ": " << parsed.error;
    keys = parsed.value;
    keys_left = keys.size();
    platform::keyboard().set_source(std::make_unique<CursorTrail>(keys, cells, shapes));
  }

  std::int16_t edit(const char* mask, const char* options) {
    const std::int16_t result = winlib::edit_line(text.data(), mask, field_col, field_row, options);
    keys_left -= cells.size();
    return result;
  }

  // count cells from one left of the field; NUL shows as _.
  static std::string row_cells(std::size_t count) {
    std::string out;
    for (int x = field_x - 1; x < field_x - 1 + static_cast<int>(count); ++x) {
      const std::uint8_t c = platform::console().char_at(x, field_y);
      out += c == 0 ? '_' : static_cast<char>(c);
    }
    return out;
  }
};

struct LineCase {
  const char* name;
  const char* mask;
  const char* text_before;
  const char* options;
  const char* keys;
  std::int16_t result;
  std::string_view text_after;
  // The field's w + 1 cells with one more on each side.
  std::string_view screen;
  int last_cell;  // the cursor's cell at the last key read
};

const LineCase line_cases[] = {
    {"insert off: typing replaces", "***", "ABC", "", "X Enter", 0, "XBC", ".XBC_.", 1},
    {"insert on: typing pushes right", "***", "ABC", "", "Ins X Enter", 0, "XAB", ".XAB_.", 1},
    {"insert on: the last cell's character is lost", "***", "ABC", "", "End Ins X Y Enter", 0,
     "ABY", ".ABY_.", 2},
    {"the last cell keeps the cursor", "*****", "", "", "\"abcdefg\" Enter", 0, "abcdg",
     ".abcdg_.", 4},
    {"Right past the end lengthens with spaces", "*****", "", "", "Right Right Right Enter", 0,
     "   ", ".   ___.", 3},
    {"Right on the last cell", "**", "", "", "Right Right Right Enter", 0, "  ", ".  _.", 1},
    {"End after the text", "*****", "AB", "", "End Enter", 0, "AB", ".AB____.", 2},
    {"End on a full field", "*****", "ABCDE", "", "End Enter", 0, "ABCDE", ".ABCDE_.", 4},
    {"End on an empty text", "*****", "", "", "End Enter", 0, "", ".______.", 0},
    {"Home", "*****", "ABC", "", "End Home X Enter", 0, "XBC", ".XBC___.", 1},
    {"Left stops at cell 0", "*****", "ABC", "", "Left Left X Enter", 0, "XBC", ".XBC___.", 1},
    {"Backspace on cell 0", "*****", "ABC", "", "Backspace Enter", 0, "BC", ".BC____.", 0},
    {"Backspace inside", "*****", "ABC", "", "Right Right Backspace Enter", 0, "AC", ".AC____.",
     1},
    {"Backspace on an empty text", "***", "", "", "Backspace Backspace Enter", 0, "", ".____.",
     0},
    {"Del inside", "*****", "ABC", "", "Right Del Enter", 0, "AC", ".AC____.", 1},
    {"Del past the end", "*****", "AB", "", "End Del Enter", 0, "AB", ".AB____.", 2},
    {"F takes - in cell 0", "FFF", "", "", "- - 1 Enter", 0, "-1", ".-1__.", 2},
    {"F refuses - in cell 1", "FF", "", "", "1 - . Enter", 0, "1.", ".1._.", 1},
    {"# takes - in any cell", "##", "", "", "1 - Enter", 0, "1-", ".1-_.", 1},
    {"Y takes y and refuses z", "YY", "", "", "z y Enter", 0, "y", ".y__.", 1},
    {"a refused key in the middle", "999", "12", "", "End a Enter", 0, "12", ".12__.", 2},
    {"TAFCP swallows Tab, F1, Alt+X, Ctrl+A; Down exits", "*****", "", "TAFCP",
     "a Tab F1 Alt+X Ctrl+A Shift+Tab Alt+F1 Ctrl+G Down", 0x5000, "a", ".a_____.", 1},
    {"TAFCP: Esc gives back the old text over the field", "*****", "AB", "TAFCP", "X Y Z Esc",
     0x011B, "AB", ".ABZ___.", 3},
    {"TAFCP: Enter", "*****", "", "TAFCP", "x Enter", 0, "x", ".x_____.", 1},
    {"TAFCP: Up and PgDn exit", "*****", "ab", "TAFCP", "Del Up", 0x4800, "b", ".b_____.", 0},
    {"E swallows Esc", "***", "", "E", "Esc x Enter", 0, "x", ".x___.", 1},
    {"U swallows Up, Down, PgUp, PgDn", "***", "", "U", "Up Down PgUp PgDn x Enter", 0, "x",
     ".x___.", 1},
    {"P swallows bell, tab, line feed, vertical tab, form feed", "***", "", "P",
     "Ctrl+G Ctrl+I Ctrl+J Ctrl+K Ctrl+L x Enter", 0, "x", ".x___.", 1},
    {"empty options: Tab exits with the text", "***", "", "", "a b Tab", 0x0F09, "ab", ".ab__.",
     2},
    {"empty options: Shift+Tab exits", "***", "q", "", "Shift+Tab", 0x0F00, "q", ".q___.", 0},
    {"empty options: F1 exits", "***", "", "", "F1", 0x3B00, "", ".____.", 0},
    {"empty options: Alt+X exits", "***", "", "", "Alt+X", 0x2D00, "", ".____.", 0},
    {"empty options: Ctrl+A goes into a * cell", "**", "", "", "Ctrl+A Enter", 0, "\x01",
     ".\x01__.", 1},
    {"Ctrl+M moves the cursor only", "***", "A", "", "Ctrl+M x Enter", 0, "Ax", ".Ax__.", 2},
    // Moved past the text's end that way, a typed character is kept: the
    // cells it passed over become spaces, as Right makes them.
    {"Ctrl+M past the end, then typing", "****", "A", "", "End Ctrl+M x Enter", 0, "A x",
     ".A x__.", 3},
    {"Ctrl+M past the end, then Enter", "****", "A", "", "End Ctrl+M Enter", 0, "A",
     ".A____.", 2},
    {"Ins changes nothing in the text", "***", "AB", "", "Ins Ins Enter", 0, "AB", ".AB__.", 0},
    {"letters other than the groups' are no switches", "***", "", "tezq", "Esc", 0x011B, "",
     ".____.", 0},
};

TEST(EditLine, KeySequences) {
  for (const LineCase& c : line_cases) {
    SCOPED_TRACE(c.name);
    LineRun run(c.text_before, c.keys);
    EXPECT_EQ(run.edit(c.mask, c.options), c.result);
    EXPECT_EQ(std::string_view(run.text.data()), c.text_after);
    EXPECT_EQ(LineRun::row_cells(std::strlen(c.mask) + 3), c.screen);
    ASSERT_FALSE(run.cells.empty());
    EXPECT_EQ(run.cells.back(), c.last_cell);
    EXPECT_EQ(run.keys_left, 0u) << "keys left unread";
    EXPECT_EQ(platform::console().cursor_shape(), platform::CursorShape::underline);
  }
}

// Each mask letter with a character it refuses and one it takes (and the
// character it stores for it).
struct LetterCase {
  char letter;
  const char* refused;
  const char* accepted;
  char stored;
};

const LetterCase letter_cases[] = {
    {'9', "a", "5", '5'}, {'#', "+", "-", '-'}, {'F', "e", ".", '.'}, {'e', "+", "E", 'E'},
    {'h', "g", "f", 'f'}, {'o', "8", "7", '7'}, {'A', "Space", "z", 'z'}, {'u', "1", "q", 'Q'},
    {'l', "1", "Q", 'q'}, {'U', "a", "A", 'A'}, {'L', "A", "a", 'a'}, {'T', "y", "f", 'f'},
    {'Y', "t", "n", 'n'}, {'*', "", "~", '~'},    {' ', "", "Ctrl+B", '\x02'},
};

TEST(EditLine, EachMaskLetterTakesAndRefuses) {
  for (const LetterCase& c : letter_cases) {
    SCOPED_TRACE(std::string("mask letter '") + c.letter + "'");
    LineRun run("", std::string(c.refused) + " " + c.accepted + " Enter");
    const std::string mask(2, c.letter);
    EXPECT_EQ(run.edit(mask.c_str(), ""), 0);
    EXPECT_EQ(std::string(run.text.data()), std::string(1, c.stored));
  }
}

TEST(EditLine, CursorShapeFollowsTheInsertToggleBeforeEveryKey) {
  using platform::CursorShape;
  LineRun run("AB", "Ins x Ins y Enter");
  EXPECT_EQ(run.edit("****", ""), 0);
  // Off at the start (block), on after the first Ins (underline), off again.
  const std::vector<CursorShape> expected{CursorShape::block, CursorShape::underline,
                                          CursorShape::underline, CursorShape::block,
                                          CursorShape::block};
  EXPECT_EQ(run.shapes, expected);
  EXPECT_STREQ(run.text.data(), "xyB");
  EXPECT_EQ(platform::console().cursor_shape(), CursorShape::underline);
}

TEST(EditLine, TheInsertToggleOutlivesTheCall) {
  LineRun run("AB", "Ins Enter");
  ASSERT_EQ(run.edit("****", ""), 0);
  std::vector<std::uint16_t> keys{'X' | 0x2D00, platform::key::enter};
  std::vector<int> cells;
  std::vector<platform::CursorShape> shapes;
  platform::keyboard().set_source(std::make_unique<CursorTrail>(keys, cells, shapes));
  ASSERT_EQ(winlib::edit_line(run.text.data(), "****", field_col, field_row, ""), 0);
  EXPECT_STREQ(run.text.data(), "XAB");
  EXPECT_EQ(shapes.front(), platform::CursorShape::underline);
}

TEST(EditLine, FieldIsDrawnInTheTextAttributeWithOneCellMore) {
  LineRun run("abc", "Enter");
  // A window attribute that differs from the text attribute must not be used.
  ASSERT_EQ(run.edit("*****", ""), 0);
  for (int i = 0; i <= 5; ++i) {
    EXPECT_EQ(platform::console().attr_at(field_x + i, field_y), text_attr) << "cell " << i;
  }
  EXPECT_EQ(platform::console().attr_at(field_x - 1, field_y), 0x07);
  EXPECT_EQ(platform::console().attr_at(field_x + 6, field_y), 0x07);
  EXPECT_EQ(run.cells.front(), 0);
}

// A line feed typed into a * cell shows in its cell when the exit key prints
// the line, and neither moves the cursor nor scrolls the window.
TEST(EditLine, ControlCharactersPrintInTheirCells) {
  LineRun run("", "a Ctrl+J b Down");
  const std::string below = platform::console().row_text(field_y + 1);
  ASSERT_EQ(run.edit("****", ""), static_cast<std::int16_t>(platform::key::down));
  EXPECT_EQ(std::string(run.text.data()), "a\nb");
  EXPECT_EQ(platform::console().char_at(field_x + 1, field_y), 0x0A);
  EXPECT_EQ(platform::console().char_at(field_x + 2, field_y), 'b');
  EXPECT_EQ(platform::console().row_text(field_y + 1), below);
}

struct RefusedCase {
  const char* name;
  std::string mask;
  const char* text;
};

TEST(EditLine, RefusesBadArgumentsBeforeDrawing) {
  const RefusedCase cases[] = {
      {"empty mask", "", ""},
      {"mask of 80 letters", std::string(80, '*'), ""},
      {"mask of 200 letters", std::string(200, '*'), "x"},
      {"text longer than the mask", "***", "ABCD"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    LineRun run(c.text, "x Enter");
    const std::string before = platform::console().dump();
    EXPECT_EQ(run.edit(c.mask.c_str(), ""), 1);
    EXPECT_STREQ(run.text.data(), c.text);
    EXPECT_EQ(platform::console().dump(), before);
    EXPECT_TRUE(run.cells.empty()) << "a key was read";
  }
  // The longest mask still edits.
  LineRun run("", "x Enter");
  EXPECT_EQ(run.edit(std::string(79, '*').c_str(), ""), 0);
  EXPECT_STREQ(run.text.data(), "x");
}

TEST(EditLine, NoWorkBufferReturnsOneAndShowsNothing) {
  for (int failing : {1, 2}) {
    SCOPED_TRACE("failing allocation " + std::to_string(failing));
    LineRun run("AB", "x Enter");
    const std::string before = platform::console().dump();
    std::int16_t result = 0;
    {
      testing_support::FailingAllocation failure(failing);
      result = run.edit("****", "");
    }
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(run.text.data(), "AB");
    EXPECT_EQ(platform::console().dump(), before);
    EXPECT_TRUE(run.cells.empty());
  }
}

}  // namespace
