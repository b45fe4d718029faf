// Formatted text at a position of the current text window, formatted in the
// work image and written with the console's text output.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/machine/machine.h"
#include "winlib/library_state.h"
#include "winlib/window_manager.h"

namespace winlib {

std::int16_t print_at(std::int16_t x, std::int16_t y, const char* format, ...) {
  LibraryState& s = library();
  if (!s.work_image || format == nullptr) return 0;
  auto* text = reinterpret_cast<char*>(s.work_image->data());
  std::fill_n(text, text_page_size, '\0');
  va_list args;
  va_start(args, format);
  // At most 3999 characters and the NUL: a longer text is cut there.
  const int length = std::vsnprintf(text, screen_image_size, format, args);
  va_end(args);
  if (length < 0) text[0] = '\0';
  platform::console().move_cursor(x, y);
  platform::console().write_text(std::string_view(text, strnlen(text, screen_image_size)));
  return 0;
}

}  // namespace winlib
