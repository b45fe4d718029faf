// Whole-screen snapshots: in a SCREEN.DAT slot, or in the memory save area
// (the saved image and the saved state).
#include "platform/machine/machine.h"
#include "winlib/library_state.h"
#include "winlib/screen_cells.h"
#include "winlib/swap_slot.h"
#include "winlib/window_manager.h"

namespace winlib {

std::int16_t save_screen(std::int16_t n) {
  return write_swap_slot(screen_dat, n, SlotImage::from_screen);
}

// On a failure the screen is not touched.
std::int16_t restore_screen(std::int16_t n) {
  LibraryState& s = library();
  const std::int16_t status = read_swap_slot(screen_dat, n);
  if (status != 0) return status;
  platform::console().restore(*s.work_image);
  select_text_window(s.window.current());
  return 0;
}

void save_screen_mem() {
  LibraryState& s = library();
  if (!s.saved_image) return;  // stopped: there is no save area
  platform::console().capture(*s.saved_image);
  s.saved_state = s.window;
}

// Unlike restore_screen, the text window, the attribute and current_window
// stay as they are.
void restore_screen_mem() {
  LibraryState& s = library();
  if (!s.saved_image) return;
  platform::console().restore(*s.saved_image);
  s.window = s.saved_state;
}

}  // namespace winlib
