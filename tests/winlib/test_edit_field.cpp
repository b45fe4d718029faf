#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"
#include "tests/support/failing_allocation.h"
#include "tests/support/headless_machine.h"
#include "tests/winlib/field_screen.h"
#include "winlib/input_widgets.h"
#include "winlib/mask_letters.h"

using namespace std::string_view_literals;

namespace {

using winlib::MaskTable;

// ---- Mask letters --------------------------------------------------------

struct LetterCase {
  MaskTable table;
  char letter;
  int cell;
  std::string_view accepted;  // each stored as typed
  std::string_view refused;
};

const LetterCase letter_cases[] = {
    {MaskTable::field, '9', 0, "0123456789", "-.+a \0\x80"sv},
    {MaskTable::field, '#', 3, "09-", "+.a "},
    {MaskTable::field, 'F', 3, "09-.", "+eE,"},
    {MaskTable::field, 'e', 0, "09+-.Ee", "aDf,"},
    {MaskTable::field, 'h', 2, "09afAF-", "gG.+"},
    {MaskTable::field, 'o', 0, "07-", "89.+"},
    {MaskTable::field, 'A', 0, "azAZ09 ", "-.!\x80\xe1"},
    {MaskTable::field, 'u', 0, "AZ09 ", "-.!\x80\xe1"},
    {MaskTable::field, 'l', 0, "az09 ", "-.!\x80"},
    {MaskTable::field, 'U', 0, "AZ", "az09 -"},
    {MaskTable::field, 'L', 0, "az", "AZ09 -"},
    {MaskTable::field, 'T', 0, "TtFf", "xYy1 "},
    {MaskTable::field, 'Y', 0, "YyNn", "TtFf1 "},
    {MaskTable::field, '*', 0, " !#}az", "\"~\x7f\x1b\x01\0\x80"sv},
    {MaskTable::field, ' ', 0, "", "a1 -"},
    {MaskTable::field, 'X', 0, "\0\x1b\x80" "a~\x7f"sv, ""},
    {MaskTable::line, '9', 0, "0123456789", "-.a "},
    {MaskTable::line, '#', 4, "09-", "+.a"},
    {MaskTable::line, 'F', 0, "09.-", "+e"},
    {MaskTable::line, 'F', 1, "09.", "-+e"},
    {MaskTable::line, 'h', 0, "09afAF-", "g."},
    {MaskTable::line, 'h', 1, "09afAF", "-g"},
    {MaskTable::line, 'o', 0, "07-", "89"},
    {MaskTable::line, 'o', 2, "07", "-89"},
    {MaskTable::line, 'e', 1, "09-.Ee", "+a"},
    {MaskTable::line, 'A', 0, "azAZ09", " -"},
    {MaskTable::line, 'u', 0, "AZ", "09 -"},
    {MaskTable::line, 'l', 0, "az", "09 -"},
    {MaskTable::line, 'U', 0, "AZ", "az0"},
    {MaskTable::line, 'L', 0, "az", "AZ0"},
    {MaskTable::line, 'T', 0, "TtFf", "Yx"},
    {MaskTable::line, 'Y', 0, "YyNn", "Tz"},
    {MaskTable::line, '*', 3, "\x01\"~ a\x7f", ""},
    {MaskTable::line, ' ', 0, "a\x01~", ""},
};

std::string describe(const LetterCase& c, char ch) {
  return std::string(c.table == MaskTable::field ? "field" : "line") + " letter '" + c.letter +
         "' cell " + std::to_string(c.cell) + " character code " +
         std::to_string(static_cast<unsigned char>(ch));
}

TEST(MaskLetters, AcceptAndRefuseByLetter) {
  for (const LetterCase& c : letter_cases) {
    for (char ch : c.accepted) {
      const auto got = winlib::judge_by_mask(c.table, c.letter, static_cast<std::uint8_t>(ch), c.cell);
      ASSERT_TRUE(got.has_value()) << describe(c, ch);
      EXPECT_EQ(*got, static_cast<std::uint8_t>(ch)) << describe(c, ch);
    }
    for (char ch : c.refused) {
      EXPECT_FALSE(winlib::judge_by_mask(c.table, c.letter, static_cast<std::uint8_t>(ch), c.cell))
          << describe(c, ch);
    }
  }
}

struct ConversionCase {
  MaskTable table;
  char letter;
  char typed;
  char stored;
};

const ConversionCase conversion_cases[] = {
    {MaskTable::field, 'u', 'a', 'A'}, {MaskTable::field, 'u', 'z', 'Z'},
    {MaskTable::field, 'l', 'A', 'a'}, {MaskTable::field, 'l', 'Z', 'z'},
    {MaskTable::line, 'u', 'q', 'Q'},  {MaskTable::line, 'l', 'Q', 'q'},
};

TEST(MaskLetters, CaseConversionBeforeTheTest) {
  for (const ConversionCase& c : conversion_cases) {
    const auto got = winlib::judge_by_mask(c.table, c.letter, static_cast<std::uint8_t>(c.typed), 0);
    ASSERT_TRUE(got.has_value()) << c.letter << " " << c.typed;
    EXPECT_EQ(*got, static_cast<std::uint8_t>(c.stored)) << c.letter << " " << c.typed;
  }
}

TEST(MaskLetters, ListedLetters) {
  for (char letter : "9#FehoAulULTY*"sv) {
    EXPECT_TRUE(winlib::listed_mask_letter(MaskTable::field, letter)) << letter;
  }
  EXPECT_TRUE(winlib::listed_mask_letter(MaskTable::field, ' '));
  EXPECT_FALSE(winlib::listed_mask_letter(MaskTable::field, 'X'));
  EXPECT_FALSE(winlib::listed_mask_letter(MaskTable::field, 'a'));
  EXPECT_TRUE(winlib::listed_mask_letter(MaskTable::line, 'Y'));
  EXPECT_FALSE(winlib::listed_mask_letter(MaskTable::line, '*'));
  EXPECT_FALSE(winlib::listed_mask_letter(MaskTable::line, ' '));
}

// ---- The field editor ------------------------------------------------------

// The text window sits away from the screen's corner so that window-relative
// positions are exercised; the field starts at (5, 3) of it.
constexpr platform::Rect window{11, 6, 60, 12};
constexpr std::int16_t field_col = 5;
constexpr std::int16_t field_row = 3;
constexpr std::uint8_t text_attr = 0x1E;
constexpr std::uint8_t background_attr = 0x07;

std::vector<std::uint16_t> keys_of(std::string_view script) {
  std::vector<std::uint16_t> keys;
  const auto parsed = platform::parse_key_script(script);
  EXPECT_TRUE(parsed) << script << ": " << parsed.error;
  keys = parsed.value;
  return keys;
}

class EditFieldTest : public FieldScreenTest {
 protected:
  EditFieldTest() : FieldScreenTest(window, field_row, text_attr) {}
  void SetUp() override { prepare_screen(); }
};

struct FieldCase {
  const char* name;
  const char* field_template;
  const char* mask;
  std::int16_t strip_literals;
  std::int16_t show_value;
  const char* value_before;
  const char* keys;
  std::int16_t result;
  const char* value_after;
  // The field's cells with one more on each side.
  const char* screen;
};

const FieldCase field_cases[] = {
    {"date field passes over the slashes", "  /  /  ", "99 99 99", 0, 0, "", "1 2 0 5 9 0 Enter",
     0, "12/05/90", ".12/05/90."},
    {"date field without literals", "  /  /  ", "99 99 99", 1, 0, "", "1 2 0 5 9 0 Enter", 0,
     "120590", ".12/05/90."},
    {"date field ended after two digits", "  /  /  ", "99 99 99", 0, 0, "", "1 2 Enter", 0, "12/",
     ".12/  /  ."},
    {"letters refused under 9", "  /  /  ", "99 99 99", 0, 0, "old", "a 1 x 2 Enter", 0, "12/",
     ".12/  /  ."},
    {"u upper-cases", "   ", "uuu", 1, 0, "", "a b 1 Enter", 0, "AB1", ".AB1."},
    {"l lower-cases", "   ", "lll", 1, 0, "", "A Space z Enter", 0, "a z", ".a z."},
    {"U refuses lower case", "   ", "UUU", 1, 0, "", "a B c D Enter", 0, "BD", ".BD_."},
    {"L refuses upper case", "   ", "LLL", 1, 0, "", "A b C d Enter", 0, "bd", ".bd_."},
    {"o refuses 8 and 9", "    ", "oooo", 1, 0, "", "8 9 7 - 0 Enter", 0, "7-0", ".7-0_."},
    {"star refuses quote and tilde", "    ", "****", 1, 0, "", "\"\\\"\" ~ ! Space a Enter", 0,
     "! a", ".! a_."},
    {"T and Y", "  ", "TY", 1, 0, "", "y t n Enter", 0, "tn", ".tn."},
    {"extended keys refused under 9", "   ", "999", 1, 0, "",
     "Up Down Left Right Home End PgUp PgDn Ins Del F1 F10 Alt+F1 Alt+F10 Alt+X Shift+Tab 5 Enter",
     0, "5", ".5__."},
    {"extended keys refused under A", "   ", "AAA", 1, 0, "", "F5 Alt+A Down Z Enter", 0, "Z",
     ".Z__."},
    {"extended keys refused under star", "   ", "***", 1, 0, "", "Left Alt+F3 F2 Tab ? Enter", 0,
     "?", ".?__."},
    {"unlisted letter takes any key as it comes", "    ", "XXXX", 1, 0, "", "Up a ~ Enter", 0,
     "a~", "._a~_."},
    {"unlisted letter stores Esc, which cancels at the end", "    ", "XXXX", 1, 0, "keep",
     "a Esc b Enter", 27, "keep", ".a\x1b" "b_."},
    {"full field: the last cell is replaced", "   ", "999", 1, 0, "", "1 2 3 4 5 Enter", 0, "125",
     ".125."},
    {"full field: Backspace erases the last cell", "   ", "999", 1, 0, "",
     "1 2 3 4 Backspace Backspace 9 Enter", 0, "19", ".19_."},
    {"full field: Backspace then retype", "   ", "999", 1, 0, "", "1 2 3 Backspace 7 Enter", 0,
     "127", ".127."},
    {"Backspace on the first cell stays in the field", "   ", "999", 1, 0, "",
     "Backspace Backspace 4 Enter", 0, "4", ".4..."},
    {"show value, Enter keeps it", "   ", "999", 1, 1, "42", "Enter", 0, "42", ".42.."},
    {"show value, a printable key replaces it", "   ", "999", 1, 1, "42", "7 Enter", 0, "7",
     ".7__."},
    {"show value, Backspace corrects from its end", "   ", "999", 1, 1, "42",
     "Backspace 5 Enter", 0, "45", ".45_."},
    {"show value, erased to nothing and Enter", "   ", "999", 1, 1, "56",
     "Backspace Backspace Backspace Enter", 0, "56", ".56_."},
    {"show value, a refused first key blanks the field", "   ", "999", 1, 1, "42", "x Enter", 0,
     "42", ".42_."},
    {"show value, Esc first blanks the field", "   ", "999", 1, 1, "42", "Esc", 27, "42",
     ".___."},
    {"show value, Esc after typing", "   ", "999", 1, 1, "42", "1 2 Esc", 27, "42", ".12_."},
    {"show value, typed over then cleared", "   ", "999", 1, 1, "42", "9 Backspace Enter", 0,
     "42", ".42_."},
    {"Enter first prints the value even when not shown", "   ", "AAA", 1, 0, "abc", "Enter", 0,
     "abc", ".abc."},
    {"a value longer than the field is not shown", "   ", "999", 1, 1, "12345", "Enter", 0,
     "12345", "....."},
    {"a value longer than the field is not loaded", "   ", "999", 1, 1, "12345", "8 Enter", 0,
     "8", ".8__."},
    {"date value shown in full, Enter keeps it", "  /  /  ", "99 99 99", 0, 1, "05/03/90",
     "Enter", 0, "05/03/90", ".05/03/90."},
    {"Backspace passes back over a slash", "  /  /  ", "99 99 99", 0, 1, "05/03/90",
     "Backspace Backspace Backspace 4 Enter", 0, "05/04/", ".05/04/__."},
    // The value ends just before a slash cell, where the insertion point
    // rests: Backspace blanks that cell and the digit before it.
    {"Backspace from a literal cell", "  /  /  ", "99 99 99", 0, 1, "12/05",
     "Backspace Enter", 0, "12/0", ".12/0__..."},
    {"field ending in a literal cell", "  %", "99 ", 0, 0, "", "1 2 Enter", 0, "12%", ".12%."},
    {"field ending in a literal cell, stripped", "  %", "99 ", 1, 0, "", "1 2 3 Enter", 0, "13",
     ".13%."},
    {"leading literal cells are never erased", "($  )", "  99 ", 0, 0, "",
     "5 Backspace Backspace 7 Enter", 0, "($7", ".($7_)."},
    {"leading literal cells, Enter on the first editable cell", "($  )", "  99 ", 0, 0, "",
     "Enter", 0, "($", ".($  )."},
};

TEST_F(EditFieldTest, KeySequences) {
  for (const FieldCase& c : field_cases) {
    SCOPED_TRACE(c.name);
    prepare_screen();
    type(c.keys);
    std::array<char, 81> value{};
    std::strcpy(value.data(), c.value_before);
    const auto width = static_cast<int>(std::strlen(c.field_template));
    EXPECT_EQ(winlib::edit_field(value.data(), c.field_template, c.mask, field_col, field_row,
                                 c.strip_literals, c.show_value),
              c.result);
    EXPECT_STREQ(value.data(), c.value_after);
    EXPECT_EQ(cells(field_col - 1, width + 2), c.screen);
    EXPECT_EQ(machine_.keys().left(), 0u) << "keys left unread";
  }
}

TEST_F(EditFieldTest, TypedCellsTakeTheTextAttribute) {
  type("1 2 Enter");
  std::array<char, 9> value{};
  ASSERT_EQ(winlib::edit_field(value.data(), "  /  /  ", "99 99 99", field_col, field_row, 0, 0),
            0);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(platform::console().attr_at(window.left + field_col + i - 1, window.top + field_row - 1),
              text_attr)
        << "cell " << i;
  }
  EXPECT_EQ(platform::console().attr_at(window.left + field_col - 2, window.top + field_row - 1),
            background_attr);
}

// A key source that notes the cursor's cell in the field at every read.
class CursorTrail : public platform::KeySource {
 public:
  CursorTrail(std::vector<std::uint16_t> keys, std::vector<int>& trail)
      : queue_(std::move(keys)), trail_(trail) {}
  std::optional<std::uint16_t> next_key(bool wait) override {
    const platform::Console& con = platform::console();
    trail_.push_back(con.cursor_y() == field_row ? con.cursor_x() - field_col : -100);
    return queue_.next_key(wait);
  }
  bool key_waiting() override { return queue_.key_waiting(); }

 private:
  platform::KeyQueue queue_;
  std::vector<int>& trail_;
};

struct TrailCase {
  const char* field_template;
  const char* mask;
  const char* value;
  std::int16_t show_value;
  const char* keys;
  std::vector<int> trail;  // the cursor's cell before each key
};

const TrailCase trail_cases[] = {
    {"  /  /  ", "99 99 99", "", 0, "1 2 0 5 9 0 7 Enter", {0, 1, 3, 4, 6, 7, 7, 7}},
    {"  /  /  ", "99 99 99", "", 0, "1 2 Backspace Backspace Backspace 3 Enter", {0, 1, 3, 1, 0, 0, 1}},
    {"  /  /  ", "99 99 99", "05/03/90", 1, "Backspace Backspace Backspace Enter", {7, 7, 6, 4}},
    {"($  )", "  99 ", "", 0, "1 2 3 Backspace Enter", {2, 3, 3, 3, 3}},
    {"   ", "999", "42", 1, "x Enter", {2, 0}},
};

TEST_F(EditFieldTest, CursorPassesOverLiteralCells) {
  for (const TrailCase& c : trail_cases) {
    SCOPED_TRACE(std::string(c.field_template) + " / " + c.keys);
    std::vector<int> trail;
    machine_.machine().keyboard.set_source(std::make_unique<CursorTrail>(keys_of(c.keys), trail));
    std::array<char, 81> value{};
    std::strcpy(value.data(), c.value);
    winlib::edit_field(value.data(), c.field_template, c.mask, field_col, field_row, 0,
                       c.show_value);
    EXPECT_EQ(trail, c.trail);
  }
}

struct RefusedCall {
  const char* name;
  std::string field_template;
  std::string mask;
};

TEST_F(EditFieldTest, UnusableTemplateOrMaskReturnsOneAndShowsNothing) {
  const RefusedCall calls[] = {
      {"empty template", "", ""},
      {"template over 80 characters", std::string(81, ' '), std::string(81, '9')},
      {"mask shorter than the template", "    ", "999"},
  };
  for (const RefusedCall& c : calls) {
    SCOPED_TRACE(c.name);
    // No key is queued: reading one would end the test program.
    std::array<char, 100> value{};
    std::strcpy(value.data(), "7");
    const std::string before = platform::console().dump();
    EXPECT_EQ(winlib::edit_field(value.data(), c.field_template.c_str(), c.mask.c_str(), field_col,
                                 field_row, 1, 1),
              1);
    EXPECT_STREQ(value.data(), "7");
    EXPECT_EQ(platform::console().dump(), before);
  }
}

// A full 80-cell field records Enter in the entry after its last cell.
TEST_F(EditFieldTest, EightyCellField) {
  std::string digits;
  for (int i = 0; i < 80; ++i) digits += static_cast<char>('0' + i % 10);
  type("\"" + digits + "\" 5 Enter");
  std::array<char, 81> value{};
  const std::string field_template(80, ' ');
  const std::string mask(80, '9');
  platform::console().set_window({1, 1, 80, 25});
  EXPECT_EQ(winlib::edit_field(value.data(), field_template.c_str(), mask.c_str(), 1, 1, 1, 0), 0);
  EXPECT_EQ(std::string(value.data()), digits.substr(0, 79) + "5");
  EXPECT_EQ(platform::console().char_at(80, 1), '5');
  EXPECT_EQ(platform::console().char_at(1, 2), ' ') << "the row below is untouched";
}

TEST_F(EditFieldTest, NoWorkBufferReturnsOneAndShowsNothing) {
  // The first allocation is the cell entries, the second the result buffer.
  for (int failing = 1; failing <= 2; ++failing) {
    SCOPED_TRACE("failing allocation " + std::to_string(failing));
    // No key is queued: reading one would end the test program.
    std::array<char, 9> value{};
    std::strcpy(value.data(), "05/03/90");
    const std::string before = platform::console().dump();
    std::int16_t result = 0;
    {
      testing_support::FailingAllocation failure(failing);
      result = winlib::edit_field(value.data(), "  /  /  ", "99 99 99", field_col, field_row, 0, 1);
    }
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(value.data(), "05/03/90");
    EXPECT_EQ(platform::console().dump(), before);
  }
}

}  // namespace
