// Moves the current, topmost window with its frame, contents, colours and
// shadow to a new top-left corner.
#include <cerrno>

#include "platform/machine/machine.h"
#include "winlib/library_state.h"
#include "winlib/screen_cells.h"
#include "winlib/topmost_window.h"
#include "winlib/window_manager.h"

namespace winlib {

namespace {

// The memory save area goes to SCREEN.DAT slot 0 for the span of the move,
// since the saved image holds the window while it moves.
std::int16_t park_save_area() {
  LibraryState& s = library();
  const std::int16_t status =
      write_file_block(s.saved_image->data(), swap_path(screen_dat), screen_image_size, 0);
  if (status != 0) return status;
  return write_file_block(s.saved_state.bytes.data(), swap_path(screen_dat), window_state_size,
                          static_cast<std::int32_t>(screen_image_size));
}

std::int16_t fetch_save_area() {
  LibraryState& s = library();
  const std::int16_t status =
      read_file_block(s.saved_image->data(), swap_path(screen_dat), screen_image_size, 0);
  if (status != 0) return status;
  WindowState state;
  const std::int16_t state_status =
      read_file_block(state.bytes.data(), swap_path(screen_dat), window_state_size,
                      static_cast<std::int32_t>(screen_image_size));
  if (state_status == 0) s.saved_state = state;
  return state_status;
}

}  // namespace

// A window that is not the current, topmost one, no window open, or a new
// place that would put the frame off the screen: EINVAL, nothing changed.
std::int16_t move_window(std::int16_t x, std::int16_t y) {
  LibraryState& s = library();
  const std::int16_t number = s.current_window;
  const std::int16_t topmost = check_topmost_window(number);
  if (topmost != 0) return topmost;

  const WindowParams moving = s.window.current();
  const int width = moving.right - moving.left;
  const int height = moving.bottom - moving.top;
  if (x < 1 || y < 1 || x + width > platform::screen_columns || y + height > platform::screen_rows) {
    s.io_error = EINVAL;
    return s.io_error;
  }
  platform::Console& con = platform::console();
  const int cursor_x = con.cursor_x();
  const int cursor_y = con.cursor_y();

  const std::int16_t parked = park_save_area();
  if (parked != 0) return parked;
  con.capture(*s.saved_image);  // the window at its old place

  // The background comes back and the window beneath becomes current; the
  // move goes on whatever the slot read reports.
  close_window(number);

  WindowParams moved = moving;
  moved.left = x;
  moved.top = y;
  moved.right = static_cast<std::int16_t>(x + width);
  moved.bottom = static_cast<std::int16_t>(y + height);
  s.window.set_previous(s.window.current());
  s.window.set_current(moved);
  const std::int16_t written = write_window_slot(number);
  if (written != 0) return written;

  draw_window(moved.left, moved.top, moved.right, moved.bottom, moved.frame_style,
              moved.shadow_kind, moved.foreground, moved.background, moved.shadow_position,
              moved.shadow_foreground, moved.shadow_background, moved.frame_char,
              moved.fill_char);
  ScreenBuffer& image = *s.work_image;
  const ScreenBuffer& old_place = *s.saved_image;
  for (int r = moved.top; r <= moved.bottom; ++r) {
    for (int c = moved.left; c <= moved.right; ++c) {
      const int from_c = c - x + moving.left;
      const int from_r = r - y + moving.top;
      set_cell(image, c, r, cell_char(old_place, from_c, from_r), cell_attr(old_place, from_c, from_r));
    }
  }
  s.current_window = number;
  con.restore(image);
  con.move_cursor(cursor_x, cursor_y);

  return fetch_save_area();
}

}  // namespace winlib
