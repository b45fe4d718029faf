// A display that writes the emulated screen to standard error whenever the
// program shows it, so that a death test can see the message printed before
// the exit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "platform/machine/machine.h"

namespace testing_support {

class StderrDisplay : public platform::Display {
 public:
  void present(std::span<const std::uint8_t, platform::screen_image_bytes>, int, int,
               platform::CursorShape) override {
    for (int y = 1; y <= platform::screen_rows; ++y)
      std::fprintf(stderr, "%s\n", platform::console().row_text(y).c_str());
  }
};

}  // namespace testing_support
