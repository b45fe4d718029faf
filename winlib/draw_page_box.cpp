// Boxes on the print page.
#include <array>

#include "winlib/files_and_devices.h"
#include "winlib/print_page_cells.h"

namespace winlib {

namespace {

struct BoxChars {
  int top_left, top_right, bottom_left, bottom_right, side, top_bottom;
};

// Styles 0-4 in code page 437; style 5 is the caller's character.
constexpr std::array<BoxChars, 5> box_styles{{
    {0, 0, 0, 0, 0, 0},
    {0xDA, 0xBF, 0xC0, 0xD9, 0xB3, 0xC4},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xBA, 0xCD},
    {0xD6, 0xB7, 0xD3, 0xBD, 0xBA, 0xC4},
    {0xD5, 0xB8, 0xD4, 0xBE, 0xB3, 0xCD},
}};

}  // namespace

std::int16_t draw_page_box(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                           std::int16_t style, std::int16_t ch) {
  PrintPage* page = library().print_page.get();
  if (page == nullptr || style < 0 || style > 5) return 0;
  const BoxChars c = style == 5 ? BoxChars{ch, ch, ch, ch, ch, ch}
                                : box_styles[static_cast<std::size_t>(style)];
  // Only the cells of the box that are on the page are visited; the tests
  // below still compare against the box's own corners.
  const Span columns = clip(x1, x2, page_columns);
  const Span lines = clip(y1, y2, page_lines);
  for (int y = lines.from; y <= lines.to; ++y) {
    for (int x = columns.from; x <= columns.to; ++x) {
      // Later matches overwrite earlier ones, as in the order of drawing.
      int out = ' ';
      const bool inner_line = y > y1 && y < y2;
      const bool inner_column = x > x1 && x < x2;
      if (x == x1 && y == y1) out = c.top_left;
      if (x == x2 && y == y1) out = c.top_right;
      if (x == x1 && y == y2) out = c.bottom_left;
      if (x == x2 && y == y2) out = c.bottom_right;
      if ((x == x1 || x == x2) && inner_line) out = c.side;
      if ((y == y1 || y == y2) && inner_column) out = c.top_bottom;
      put_page_cell(*page, x, y, out);
    }
  }
  return 0;
}

}  // namespace winlib
