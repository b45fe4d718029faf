// The cursor: its place in the current text window and its shape by BIOS
// scan lines.
#include "platform/machine/machine.h"
#include "winlib/window_manager.h"

namespace winlib {

std::int16_t move_cursor(std::int16_t x, std::int16_t y) {
  platform::console().move_cursor(x, y);
  return 0;
}

// Scan lines 6-7: the usual underline cursor.
void show_cursor() { platform::console().set_cursor_shape(6, 7); }

// A start line of 16 lies below the character cell, so nothing shows.
void hide_cursor() { platform::console().set_cursor_shape(16, 0); }

}  // namespace winlib
