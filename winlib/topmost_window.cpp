#include "winlib/topmost_window.h"

#include <cerrno>

#include "winlib/library_state.h"
#include "winlib/window_manager.h"

namespace winlib {

std::int16_t check_topmost_window(std::int16_t n) {
  LibraryState& s = library();
  s.io_error = 0;
  if (!s.started() || n < 0) {
    s.io_error = EINVAL;
    return s.io_error;
  }
  const WindowParams live = s.window.current();
  // A window has a rectangle on the screen; zeros are a slot never written.
  if (live.number != n || live.left < 1 || live.top < 1) {
    s.io_error = EINVAL;
    return s.io_error;
  }
  WindowState recorded;
  const std::int32_t offset = static_cast<std::int32_t>(n) * static_cast<std::int32_t>(swap_slot_size) +
                              static_cast<std::int32_t>(screen_image_size);
  const std::int16_t status = read_file_block(recorded.bytes.data(), swap_path(win_dat),
                                              window_state_size, offset);
  if (status != 0) return status;
  // Another window opened or drawn since leaves a different current window.
  if (!(recorded.current() == live)) {
    s.io_error = EINVAL;
    return s.io_error;
  }
  return 0;
}

}  // namespace winlib
