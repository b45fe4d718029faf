// Cells of a screen image: column x, row y from 1, character then attribute.
// Cells off the 80 x 25 screen are skipped on writes and read as 0.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/console/console.h"
#include "platform/machine/machine.h"
#include "winlib/library_state.h"

namespace winlib {

inline bool on_screen(int x, int y) {
  return x >= 1 && x <= platform::screen_columns && y >= 1 && y <= platform::screen_rows;
}

// Loop bounds clamped to the screen, so that wild coordinates cost nothing.
inline int first_column(int x) { return std::max(x, 1); }
inline int last_column(int x) { return std::min(x, platform::screen_columns); }
inline int first_row(int y) { return std::max(y, 1); }
inline int last_row(int y) { return std::min(y, platform::screen_rows); }

inline std::size_t cell_offset(int x, int y) {
  return static_cast<std::size_t>((y - 1) * platform::screen_columns + (x - 1)) * 2;
}

inline void set_cell(ScreenBuffer& image, int x, int y, std::uint8_t ch, std::uint8_t attr) {
  if (!on_screen(x, y)) return;
  image[cell_offset(x, y)] = ch;
  image[cell_offset(x, y) + 1] = attr;
}

inline void set_cell_char(ScreenBuffer& image, int x, int y, std::uint8_t ch) {
  if (on_screen(x, y)) image[cell_offset(x, y)] = ch;
}

inline void set_cell_attr(ScreenBuffer& image, int x, int y, std::uint8_t attr) {
  if (on_screen(x, y)) image[cell_offset(x, y) + 1] = attr;
}

inline std::uint8_t cell_char(const ScreenBuffer& image, int x, int y) {
  return on_screen(x, y) ? image[cell_offset(x, y)] : 0;
}

inline std::uint8_t cell_attr(const ScreenBuffer& image, int x, int y) {
  return on_screen(x, y) ? image[cell_offset(x, y) + 1] : 0;
}

// The text window and attribute of a window: its whole rectangle, frame
// included, in the window's colours.
inline void select_text_window(const WindowParams& p) {
  platform::console().set_window({p.left, p.top, p.right, p.bottom});
  platform::console().set_attribute(p.attribute());
}

}  // namespace winlib
