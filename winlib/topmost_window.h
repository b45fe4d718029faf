// Whether a window is the topmost one on the screen, for the routines that
// rely on it (move_window, redraw_window).
#pragma once

#include <cstdint>

namespace winlib {

// 0 when window n is open (or defined) and on top: the live window state's
// current window is n, and n's WIN.DAT slot records the same window as it
// became current. EINVAL when no window is open, n is not on top, or the
// slot describes no window; the status of the slot read when it fails.
// Reads only the slot's window state, so the work image and the live
// window state stay as they are.
std::int16_t check_topmost_window(std::int16_t n);

}  // namespace winlib
