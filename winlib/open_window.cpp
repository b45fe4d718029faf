// The window stack: open_window saves the screen and the window state in the
// window's WIN.DAT slot before drawing; close_window puts them back.
#include "winlib/library_state.h"
#include "winlib/screen_cells.h"
#include "winlib/window_manager.h"

namespace winlib {

std::int16_t open_window(std::int16_t number, std::int16_t left, std::int16_t top,
                         std::int16_t right, std::int16_t bottom, std::int16_t frame_style,
                         std::int16_t shadow_kind, std::int16_t foreground,
                         std::int16_t background, std::int16_t shadow_position,
                         std::int16_t shadow_foreground, std::int16_t shadow_background,
                         std::int16_t frame_char, std::int16_t fill_char) {
  LibraryState& s = library();
  if (s.work_image) platform::console().capture(*s.work_image);
  s.window.set_previous(s.window.current());
  s.window.set_current({left, top, right, bottom, frame_style, shadow_kind, foreground,
                        background, shadow_position, shadow_foreground, shadow_background,
                        frame_char, fill_char, number});
  const std::int16_t status = write_window_slot(number);
  if (status != 0) return status;
  draw_window(left, top, right, bottom, frame_style, shadow_kind, foreground, background,
              shadow_position, shadow_foreground, shadow_background, frame_char, fill_char);
  if (number != 0) s.current_window = number;
  return 0;
}

std::int16_t close_window(std::int16_t number) {
  LibraryState& s = library();
  const std::int16_t status = read_window_slot(number);
  if (status != 0) return status;
  platform::console().restore(*s.work_image);
  const WindowParams previous = s.window.previous();
  s.window.set_current(previous);
  s.current_window = previous.number;
  select_text_window(previous);
  return 0;
}

// The deinstaller's name for close_window.
std::int16_t remove_window(std::int16_t number) { return close_window(number); }

std::int16_t current_window() { return library().current_window; }

}  // namespace winlib
