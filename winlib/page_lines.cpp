// Single characters and lines on the print page.
#include "winlib/files_and_devices.h"
#include "winlib/print_page_cells.h"

namespace winlib {

std::int16_t put_page_char(std::int16_t x, std::int16_t y, std::int16_t ch) {
  if (PrintPage* page = library().print_page.get()) put_page_cell(*page, x, y, ch);
  return 0;
}

std::int16_t draw_page_horizontal_line(std::int16_t first, std::int16_t middle, std::int16_t last,
                                       std::int16_t x1, std::int16_t x2, std::int16_t y) {
  PrintPage* page = library().print_page.get();
  if (page == nullptr) return 0;
  put_page_cell(*page, x1, y, first);
  const Span middles = clip(x1 + 1, x2 - 1, page_columns);
  for (int x = middles.from; x <= middles.to; ++x) put_page_cell(*page, x, y, middle);
  put_page_cell(*page, x2, y, last);
  return 0;
}

std::int16_t draw_page_vertical_line(std::int16_t first, std::int16_t middle, std::int16_t last,
                                     std::int16_t x, std::int16_t y1, std::int16_t y2) {
  PrintPage* page = library().print_page.get();
  if (page == nullptr) return 0;
  put_page_cell(*page, x, y1, first);
  const Span middles = clip(y1 + 1, y2 - 1, page_lines);
  for (int y = middles.from; y <= middles.to; ++y) put_page_cell(*page, x, y, middle);
  put_page_cell(*page, x, y2, last);
  return 0;
}

}  // namespace winlib
