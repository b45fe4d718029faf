// The yes/no prompt: answers of both kinds, extended keys judged as their
// two characters, and the end of a run whose keys are used up.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "tests/support/headless_machine.h"
#include "winlib/input_widgets.h"

namespace {

constexpr platform::Rect window{21, 4, 60, 10};
constexpr std::int16_t col = 12;
constexpr std::int16_t row = 4;
constexpr int cell_x = window.left + col - 1;
constexpr int cell_y = window.top + row - 1;

struct AnswerCase {
  const char* default_answer;
  const char* keys;
  std::int16_t result;
  char shown;  // the answer cell at the end
};

const AnswerCase answer_cases[] = {
    {"Y", "Enter", 1, 'Y'},
    {"Y", "n Enter", 0, 'n'},
    {"Y", "n x Enter", 1, 'Y'},
    {"Y", "t Enter", 1, 'Y'},   // a letter of the other kind
    {"n", "Y Enter", 1, 'Y'},
    {"F", "T Enter", 1, 'T'},
    {"F", "y Enter", 0, 'F'},
    {"t", "f Enter", 0, 'f'},
    {"f", "t F Enter", 0, 'F'},
    {"x", "Enter", 0, 'x'},      // not one of the eight letters
    {"x", "y Enter", 1, 'y'},    // a default of no letter still asks yes/no
    {"", "y Enter", 1, 'y'},
    // Shift+F1 arrives as 0 and then its scan code 0x54, "T"; Shift+F6 as 0
    // and 0x59, "Y".
    {"F", "Shift+F1 Enter", 1, 'T'},
    {"N", "Shift+F6 Enter", 1, 'Y'},
    {"Y", "Down Enter", 1, 'Y'},
    {"Y", "n Backspace Enter", 1, 'Y'},
};

TEST(AskYesNo, Answers) {
  for (const AnswerCase& c : answer_cases) {
    SCOPED_TRACE(std::string("default \"") + c.default_answer + "\" keys " + c.keys);
    testing_support::HeadlessMachine m;
    platform::Console& con = platform::console();
    for (int x = 1; x <= 80; ++x) con.put_cell(x, cell_y, '.', 0x07);
    con.set_window(window);
    con.set_attribute(0x1E);
    std::vector<std::uint16_t> keys;
    const auto parsed = platform::parse_key_script(c.keys);
    ASSERT_TRUE(parsed) << parsed.error;
    keys = parsed.value;
    for (std::uint16_t k : keys) m.keys().push(k);

    EXPECT_EQ(winlib::ask_yes_no(col, row, c.default_answer), c.result);
    EXPECT_EQ(con.char_at(cell_x, cell_y), static_cast<std::uint8_t>(c.shown));
    EXPECT_EQ(con.attr_at(cell_x, cell_y), 0x1E);
    EXPECT_EQ(m.keys().left(), 0u);
    // The echo never lands beside the answer cell.
    if (c.default_answer[0] != '\0') {
      EXPECT_EQ(con.char_at(cell_x + 1, cell_y), '.');
    }
  }
}

TEST(AskYesNo, PrintsTheWholeDefaultAndKeepsTheCursorOnTheAnswer) {
  testing_support::HeadlessMachine m;
  platform::Console& con = platform::console();
  con.set_window(window);
  m.keys().type("n");
  m.keys().push(platform::key::enter);
  EXPECT_EQ(winlib::ask_yes_no(col, row, "Yes"), 0);
  EXPECT_EQ(con.row_text(cell_y).substr(static_cast<std::size_t>(cell_x - 1), 3), "nes");
}

// The prompt reads as DOS's character input does, where Ctrl+C ends the run
// as an interrupt would.
TEST(AskYesNoDeathTest, CtrlCEndsTheRun) {
  testing_support::HeadlessMachine m;
  m.keys().type("n");
  m.keys().push(platform::key::ctrl_c);
  m.keys().push(platform::key::enter);
  EXPECT_EXIT(winlib::ask_yes_no(col, row, "Y"), ::testing::ExitedWithCode(128 + SIGINT), "");
}

TEST(AskYesNoDeathTest, KeysUsedUpWithoutATerminalEndTheRun) {
  testing_support::HeadlessMachine m;
  m.keys().type("nyx");
  EXPECT_EXIT(winlib::ask_yes_no(col, row, "Y"), ::testing::ExitedWithCode(2), "key script used up");
}

}  // namespace
