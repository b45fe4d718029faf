// A headless machine with the window library started on it, as the launcher
// starts it: three windows, three pages, two screen slots, swap files in the
// current directory A:\.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "tests/support/headless_machine.h"
#include "winlib/library_state.h"
#include "winlib/window_manager.h"

namespace winlib_test {

// Fresh library variables: the window states and current_window otherwise
// outlive a shutdown, and so would leak from one test into the next.
inline void reset_library_variables() {
  winlib::LibraryState& s = winlib::library();
  s.window = {};
  s.saved_state = {};
  s.current_window = 0;
  s.io_error = 0;
  s.allocation_budget.reset();
}

class StartedLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = std::make_unique<testing_support::HeadlessMachine>();
    reset_library_variables();
    std::array<char, 4> drive{};
    ASSERT_EQ(winlib::init_window(3, 3, 2, drive.data(), 1), 0);
  }
  void TearDown() override {
    winlib::end_window();
    machine_.reset();
  }

  testing_support::HeadlessMachine& machine() { return *machine_; }
  platform::Console& console() { return machine_->console(); }

  // The whole screen, character and attribute per cell.
  platform::ScreenImage screen() const {
    platform::ScreenImage image{};
    platform::console().capture(image);
    return image;
  }
  // Fills the screen with a pattern, so that restored and untouched cells
  // can be told from blank ones.
  void paint_pattern() {
    for (int y = 1; y <= 25; ++y) {
      for (int x = 1; x <= 80; ++x) {
        console().put_cell(x, y, static_cast<std::uint8_t>('A' + (x + y) % 26),
                           static_cast<std::uint8_t>((x * 7 + y) & 0x7F));
      }
    }
  }

 private:
  std::unique_ptr<testing_support::HeadlessMachine> machine_;
};

}  // namespace winlib_test
