// Formatted text on the print page.
#include <array>
#include <cstdarg>
#include <cstdio>

#include "winlib/files_and_devices.h"
#include "winlib/print_page_cells.h"

namespace winlib {

std::int16_t print_page_at(std::int16_t x, std::int16_t y, const char* format, ...) {
  PrintPage* page = library().print_page.get();
  if (page == nullptr) return 1;
  if (format == nullptr || !on_page(x, y)) return 0;
  std::array<char, 100> text{};  // at most 99 characters and the terminator
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  if (n <= 0) return 0;
  const auto length = std::min<std::size_t>(static_cast<std::size_t>(n), text.size() - 1);
  // Consecutive bytes from (x, y): the text wraps to the next line by
  // itself and stops at the end of line 60, before the NUL.
  std::size_t at = static_cast<std::size_t>((y - 1) * page_columns + (x - 1));
  for (std::size_t i = 0; i < length && at < print_page_text; ++i) (*page)[at++] = text[i];
  return 0;
}

}  // namespace winlib
