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

// The library as at program start, all of it: the window states and
// current_window outlive a shutdown, and a test that failed half-way may
// have left it started, so either would leak into the next test.
inline void reset_library_state() {
  if (winlib::library().started()) winlib::end_window();
  winlib::library() = winlib::LibraryState{};
}

class StartedLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = std::make_unique<testing_support::HeadlessMachine>();
    reset_library_state();
    std::array<char, 4> drive{};
    ASSERT_EQ(winlib::init_window(3, 3, 2, drive.data(), 1), 0);
  }
  void TearDown() override {
    reset_library_state();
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
