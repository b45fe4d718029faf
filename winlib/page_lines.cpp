// Single characters and lines on the print page.
#include "winlib/files_and_devices.h"
#include "winlib/print_page_cells.h"

namespace winlib {

namespace {

// first at from, middle on from + 1 ... to - 1, last at to, in that order:
// along line `at` (across the columns) or along column `at` (down the lines).
void draw_page_line(int first, int middle, int last, int at, int from, int to, bool across) {
  PrintPage* page = library().print_page.get();
  if (page == nullptr) return;
  auto put = [&](int along, int ch) {
    if (across) {
      put_page_cell(*page, along, at, ch);
    } else {
      put_page_cell(*page, at, along, ch);
    }
  };
  put(from, first);
  const Span middles = clip(from + 1, to - 1, across ? page_columns : page_lines);
  for (int i = middles.from; i <= middles.to; ++i) put(i, middle);
  put(to, last);
}

}  // namespace

std::int16_t put_page_char(std::int16_t x, std::int16_t y, std::int16_t ch) {
  if (PrintPage* page = library().print_page.get()) put_page_cell(*page, x, y, ch);
  return 0;
}

std::int16_t draw_page_horizontal_line(std::int16_t first, std::int16_t middle, std::int16_t last,
                                       std::int16_t x1, std::int16_t x2, std::int16_t y) {
  draw_page_line(first, middle, last, y, x1, x2, true);
  return 0;
}

std::int16_t draw_page_vertical_line(std::int16_t first, std::int16_t middle, std::int16_t last,
                                     std::int16_t x, std::int16_t y1, std::int16_t y2) {
  draw_page_line(first, middle, last, x, y1, y2, false);
  return 0;
}

}  // namespace winlib
