// Lines of characters at absolute positions; the cells keep their attributes.
#include "winlib/library_state.h"
#include "winlib/screen_cells.h"
#include "winlib/window_manager.h"

namespace winlib {

std::int16_t draw_vertical_line(std::int16_t first, std::int16_t middle, std::int16_t last,
                                std::int16_t x, std::int16_t y1, std::int16_t y2) {
  LibraryState& s = library();
  if (!s.work_image) return 0;
  ScreenBuffer& image = *s.work_image;
  platform::console().capture(image);
  set_cell_char(image, x, y1, static_cast<std::uint8_t>(first));
  for (int y = first_row(y1 + 1); y <= last_row(y2 - 1); ++y) {
    set_cell_char(image, x, y, static_cast<std::uint8_t>(middle));
  }
  set_cell_char(image, x, y2, static_cast<std::uint8_t>(last));
  platform::console().restore(image);
  return 0;
}

std::int16_t draw_horizontal_line(std::int16_t first, std::int16_t middle, std::int16_t last,
                                  std::int16_t x1, std::int16_t x2, std::int16_t y) {
  LibraryState& s = library();
  if (!s.work_image) return 0;
  ScreenBuffer& image = *s.work_image;
  platform::console().capture(image);
  set_cell_char(image, x1, y, static_cast<std::uint8_t>(first));
  for (int x = first_column(x1 + 1); x <= last_column(x2 - 1); ++x) {
    set_cell_char(image, x, y, static_cast<std::uint8_t>(middle));
  }
  set_cell_char(image, x2, y, static_cast<std::uint8_t>(last));
  platform::console().restore(image);
  return 0;
}

}  // namespace winlib
