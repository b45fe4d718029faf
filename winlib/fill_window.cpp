// Fills the inside of the current text window, frame excluded.
#include "winlib/library_state.h"
#include "winlib/screen_cells.h"
#include "winlib/window_manager.h"

namespace winlib {

std::int16_t fill_window(std::int16_t ch) {
  LibraryState& s = library();
  if (!s.work_image) return 0;
  const platform::Rect w = platform::console().window();
  const std::uint8_t attr = platform::console().attribute();
  ScreenBuffer& image = *s.work_image;
  platform::console().capture(image);
  for (int y = first_row(w.top + 1); y <= last_row(w.bottom - 1); ++y) {
    for (int x = first_column(w.left + 1); x <= last_column(w.right - 1); ++x) {
      set_cell(image, x, y, static_cast<std::uint8_t>(ch), attr);
    }
  }
  platform::console().restore(image);
  return 0;
}

}  // namespace winlib
