#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"
#include "tests/support/headless_machine.h"
#include "tests/winlib/field_screen.h"
#include "winlib/input_widgets.h"

namespace {

constexpr platform::Rect window{5, 3, 75, 20};
constexpr std::int16_t field_col = 10;
constexpr std::int16_t field_row = 4;

using Date = std::array<std::int16_t, 3>;

struct DateCase {
  Date before;
  const char* keys;
  std::int16_t result;
  Date after;
  // From the cell left of the field to two cells past it; NUL shows as _.
  const char* screen;
};

const DateCase date_cases[] = {
    {{5, 3, 90}, "Enter", 0, {5, 3, 90}, ".05/03/90.."},
    {{5, 3, 90}, "1 2 Enter", 0, {12, 3, 90}, ".12/  /  .."},
    {{5, 3, 90}, "1 2 0 5 Enter", 0, {12, 5, 90}, ".12/05/  .."},
    {{5, 3, 90}, "3 Enter", 0, {3, 3, 90}, ".3 /  /  .."},
    {{5, 3, 90}, "1 2 0 5 9 9 Enter", 0, {12, 5, 99}, ".12/05/99.."},
    {{5, 3, 90}, "Backspace Backspace Backspace 4 Enter", 0, {5, 4, 90}, ".05/04/__.."},
    {{5, 3, 90}, "Esc", 27, {5, 3, 90}, ".  /  /  .."},
    {{5, 3, 90}, "0 1 Esc", 27, {5, 3, 90}, ".01/  /  .."},
    // A refused first key blanks the field; Enter on its first cell shows
    // the old text again and changes nothing.
    {{5, 3, 90}, "x Enter", 0, {5, 3, 90}, ".05/03/90.."},
    // Out-of-range numbers show as 00 in the field, and Enter stores what
    // the field shows. Only the field's 8 cells overwrite the first output.
    {{1990, 3, 90}, "Enter", 0, {0, 3, 90}, ".00/03/9090"},
    {{-1, 150, 7}, "Enter", 0, {0, 0, 7}, ".00/00/077."},
    {{-1, 150, 7}, "Esc", 27, {-1, 150, 7}, ".  /  /  7."},
};

std::string describe(const DateCase& c) {
  return std::to_string(c.before[0]) + "," + std::to_string(c.before[1]) + "," +
         std::to_string(c.before[2]) + " keys " + c.keys;
}

class InputDateTest : public FieldScreenTest {
 protected:
  InputDateTest() : FieldScreenTest(window, field_row, 0x1F) {}
};

TEST_F(InputDateTest, KeySequences) {
  for (const DateCase& c : date_cases) {
    SCOPED_TRACE(describe(c));
    prepare_screen();
    type(c.keys);
    Date date = c.before;
    EXPECT_EQ(winlib::input_date(date.data(), field_col, field_row), c.result);
    EXPECT_EQ(date, c.after);
    EXPECT_EQ(cells(field_col - 1, 11), c.screen);
    EXPECT_EQ(machine_.keys().left(), 0u) << "keys left unread";
  }
}

}  // namespace
