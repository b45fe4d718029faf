#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"
#include "tests/support/headless_machine.h"
#include "tests/winlib/field_screen.h"
#include "winlib/input_widgets.h"

namespace {

constexpr platform::Rect window{21, 4, 70, 10};
constexpr std::int16_t field_col = 20;
constexpr std::int16_t field_row = 5;

struct NumberCase {
  bool is_long;  // input_long, else input_int
  std::int16_t width;
  std::int64_t before;
  const char* keys;
  std::int16_t result;
  std::int64_t after;
  // The field's cells with one more on each side; NUL shows as _.
  const char* screen;
};

std::string describe(const NumberCase& c) {
  return std::string(c.is_long ? "input_long" : "input_int") + " width " +
         std::to_string(c.width) + " from " + std::to_string(c.before) + " keys " + c.keys;
}

const NumberCase number_cases[] = {
    // A variable that does not fit the width is 0 before the field shows.
    {false, 1, 12, "Enter", 0, 0, ".0."},
    {false, 1, 12, "Esc", 27, 0, "._."},
    {false, 1, 3, "- Enter", 0, 0, ".-."},
    {false, 1, 3, "7 Enter", 0, 7, ".7."},
    {false, 1, 3, "Esc", 27, 3, "._."},
    {false, 1, 3, "8 9 Enter", 0, 9, ".9."},
    {false, 2, -9, "Enter", 0, -9, ".-9."},
    {false, 2, -10, "Enter", 0, 0, ".0.."},
    {false, 2, 99, "- 5 Enter", 0, -5, ".-5."},
    {false, 5, 100, "3 2 7 6 7 Enter", 0, 32767, ".32767."},
    {false, 5, 100, "4 0 0 0 0 Enter", 2, 100, ".40000."},
    {false, 5, 100, "3 2 7 6 8 Enter", 2, 100, ".32768."},
    {false, 5, 100, "- 9 9 9 9 Enter", 0, -9999, ".-9999."},
    {false, 5, 100, "Enter", 0, 100, ".100..."},
    {false, 5, 100, "Backspace 5 Enter", 0, 105, ".105_.."},
    {false, 5, 100, "Backspace Backspace Backspace Enter", 0, 100, ".100_.."},
    {false, 5, 100, "1 - 2 Enter", 0, 12, ".12___."},
    {false, 5, 100, "a Enter", 0, 100, ".100__."},
    {false, 5, 100, "- Enter", 0, 0, ".-____."},
    {false, 5, 32767, "Enter", 0, 32767, ".32767."},
    {false, 5, -32767, "Enter", 0, 0, ".0....."},
    {false, 5, -32768, "Esc", 27, 0, "._____."},
    {true, 10, 0, "2 1 4 7 4 8 3 6 4 7 Enter", 0, 2147483647, ".2147483647."},
    {true, 10, 0, "2 1 4 7 4 8 3 6 4 8 Enter", 2, 0, ".2147483648."},
    {true, 10, 7, "9 9 9 9 9 9 9 9 9 9 Enter", 2, 7, ".9999999999."},
    {true, 10, 7, "- 9 9 9 9 9 9 9 9 9 Enter", 0, -999999999, ".-999999999."},
    {true, 10, 2147483647, "Enter", 0, 2147483647, ".2147483647."},
    {true, 10, -999999999, "Enter", 0, -999999999, ".-999999999."},
    {true, 10, -1000000000, "Enter", 0, 0, ".0.........."},
    {true, 5, 99999, "Enter", 0, 99999, ".99999."},
    {true, 5, 100000, "Esc", 27, 0, "._____."},
    {true, 1, 5, "- Enter", 0, 0, ".-."},
    {true, 3, -99, "Backspace 1 Enter", 0, -91, ".-91."},
};

class InputNumberTest : public FieldScreenTest {
 protected:
  InputNumberTest() : FieldScreenTest(window, field_row, 0x70) {}
  void SetUp() override { prepare_screen(); }
};

TEST_F(InputNumberTest, KeySequences) {
  for (const NumberCase& c : number_cases) {
    SCOPED_TRACE(describe(c));
    prepare_screen();
    type(c.keys);
    std::int64_t after = 0;
    std::int16_t result = 0;
    if (c.is_long) {
      auto value = static_cast<std::int32_t>(c.before);
      result = winlib::input_long(&value, c.width, field_col, field_row);
      after = value;
    } else {
      auto value = static_cast<std::int16_t>(c.before);
      result = winlib::input_int(&value, c.width, field_col, field_row);
      after = value;
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(cells(field_col - 1, c.width + 2), c.screen);
    EXPECT_EQ(machine_.keys().left(), 0u) << "keys left unread";
  }
}

// Widths the routines have no buffers for are refused before anything shows.
TEST_F(InputNumberTest, WidthOutsideTheRangeReturnsOne) {
  struct WidthCase {
    bool is_long;
    std::int16_t width;
  };
  const WidthCase cases[] = {{false, 0}, {false, 6}, {false, -1}, {true, 0}, {true, 11}};
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(std::string(c.is_long ? "input_long" : "input_int") + " width " +
                 std::to_string(c.width));
    const std::string before = platform::console().dump();
    // No key is queued: reading one would end the test program.
    if (c.is_long) {
      std::int32_t value = 123456;
      EXPECT_EQ(winlib::input_long(&value, c.width, field_col, field_row), 1);
      EXPECT_EQ(value, 123456);
    } else {
      std::int16_t value = 1234;
      EXPECT_EQ(winlib::input_int(&value, c.width, field_col, field_row), 1);
      EXPECT_EQ(value, 1234);
    }
    EXPECT_EQ(platform::console().dump(), before);
  }
}

}  // namespace
