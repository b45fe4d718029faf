// Windows recorded without drawing (define_window) and drawn again on top
// at their recorded place (redraw_window).
#include "platform/machine/machine.h"
#include "winlib/library_state.h"
#include "winlib/topmost_window.h"
#include "winlib/window_manager.h"

namespace winlib {

// The slot takes the present screen as the window's background. (The work
// image may hold anything the last routine left there, such as print_at's
// text, so the screen is captured into it first.)
std::int16_t define_window(std::int16_t number, std::int16_t left, std::int16_t top,
                           std::int16_t right, std::int16_t bottom, std::int16_t frame_style,
                           std::int16_t shadow_kind, std::int16_t foreground,
                           std::int16_t background, std::int16_t shadow_position,
                           std::int16_t shadow_foreground, std::int16_t shadow_background,
                           std::int16_t frame_char, std::int16_t fill_char) {
  LibraryState& s = library();
  s.window.set_current({left, top, right, bottom, frame_style, shadow_kind, foreground, background,
                        shadow_position, shadow_foreground, shadow_background, frame_char,
                        fill_char, number});
  if (s.work_image) platform::console().capture(*s.work_image);
  return write_window_slot(number);
}

// A window that is not the topmost one, or none at all: EINVAL, nothing
// changed. The window comes back with an empty inside; what it showed is
// not restored.
std::int16_t redraw_window(std::int16_t number) {
  const std::int16_t topmost = check_topmost_window(number);
  if (topmost != 0) return topmost;
  LibraryState& s = library();
  std::int16_t status = save_screen(0);
  if (status != 0) return status;
  status = read_window_slot(number);
  if (status != 0) return status;
  const WindowParams p = s.window.current();
  status = restore_screen(0);
  if (status != 0) return status;
  return open_window(number, p.left, p.top, p.right, p.bottom, p.frame_style, p.shadow_kind,
                     p.foreground, p.background, p.shadow_position, p.shadow_foreground,
                     p.shadow_background, p.frame_char, p.fill_char);
}

}  // namespace winlib
