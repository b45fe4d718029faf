// A fixture for the field tests: a text window on a headless screen whose
// field row is covered with dots, so that cells the field left alone can be
// told from cells it blanked, and keys typed from a key script.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"
#include "tests/support/headless_machine.h"

class FieldScreenTest : public ::testing::Test {
 protected:
  FieldScreenTest(platform::Rect window, int field_row, std::uint8_t text_attr)
      : window_(window), field_row_(field_row), text_attr_(text_attr) {}

  // Dots on the field's row; then the text window and attribute of the field.
  void prepare_screen() {
    platform::Console& con = platform::console();
    for (int x = 1; x <= platform::screen_columns; ++x) {
      con.put_cell(x, window_.top + field_row_ - 1, '.', 0x07);
    }
    con.set_window(window_);
    con.set_attribute(text_attr_);
  }

  void type(std::string_view script) {
    std::vector<std::uint16_t> keys;
    const auto parsed = platform::parse_key_script(script);
    ASSERT_TRUE(parsed) << script << ": " << parsed.error;
    keys = parsed.value;
    for (std::uint16_t k : keys) machine_.keys().push(k);
  }

  // count cells of the field's row from window column first; NUL shows as _.
  std::string cells(int first, int count) const {
    std::string out;
    for (int x = first; x < first + count; ++x) {
      const std::uint8_t c =
          platform::console().char_at(window_.left + x - 1, window_.top + field_row_ - 1);
      out += c == 0 ? '_' : static_cast<char>(c);
    }
    return out;
  }

  testing_support::HeadlessMachine machine_;

 private:
  platform::Rect window_;
  int field_row_;
  std::uint8_t text_attr_;
};
