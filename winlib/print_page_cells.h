// Cells of the print page for the drawing routines: a cell outside columns
// 1-80 and lines 1-60 is not written, so no drawing reaches past the page
// or moves its NUL. Internal to winlib/.
#pragma once

#include <algorithm>

#include "winlib/library_state.h"

namespace winlib {

inline constexpr int page_columns = 80;
inline constexpr int page_lines = 60;

inline bool on_page(int x, int y) {
  return x >= 1 && x <= page_columns && y >= 1 && y <= page_lines;
}

// Writes the low byte of ch at (x, y) when the cell is on the page.
inline void put_page_cell(PrintPage& page, int x, int y, int ch) {
  if (!on_page(x, y)) return;
  page[static_cast<std::size_t>((y - 1) * page_columns + (x - 1))] = static_cast<char>(ch & 0xFF);
}

// [from, to] cut to [1, limit]; empty (from > to) when they do not meet.
struct Span {
  int from;
  int to;
};
inline Span clip(int from, int to, int limit) { return {std::max(from, 1), std::min(to, limit)}; }

}  // namespace winlib
