// Text pages shown line by line inside the current window: page n of
// MENUTEMP.DAT (show_page) or of a page file (show_page_file).
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/machine/machine.h"
#include "winlib/library_state.h"
#include "winlib/page_lines.h"
#include "winlib/window_manager.h"

namespace winlib {

namespace {

// The page as it lies at the start of the work image, copied aside: writing
// a line must not lose the page to the console's use of the work image.
PageBuffer page_from_work_image() {
  PageBuffer page{};
  std::memcpy(page.data(), library().work_image->data(), page.size());
  return page;
}

void write_line(int x, int y, std::string_view line) {
  platform::Console& con = platform::console();
  con.move_cursor(x, y);
  con.write_text(line);
}

}  // namespace

// Writes at most as many lines as the window has rows inside its frame; the
// first line always.
std::int16_t show_page(std::int16_t page, std::int16_t x, std::int16_t y) {
  const platform::Rect w = platform::console().window();
  const int limit = w.bottom - w.top - 1;
  const std::int16_t status = read_page(page);
  if (status != 0) return status;
  const PageBuffer text = page_from_work_image();
  int written = 0;
  for (std::string_view line : page_lines(text)) {
    write_line(x, y + written, line);
    if (++written >= limit) break;
  }
  return 0;
}

// Line i goes to (3, 2 + i) of the current text window. Lines that would
// lie below the window's bottom row are not written: the cursor cannot be
// placed there, and the text would land wherever it stood. The page file is
// only read, so a read-only one is shown too.
std::int16_t show_page_file(std::int16_t n, const char* path) {
  LibraryState& s = library();
  if (!s.started() || n < 0 || path == nullptr) {
    s.io_error = EINVAL;
    return s.io_error;
  }
  const platform::Rect w = platform::console().window();
  const std::int64_t offset = static_cast<std::int64_t>(n) * static_cast<std::int64_t>(text_page_size);
  const std::int16_t status = read_file_block(s.work_image->data(), path, text_page_size, offset);
  if (status != 0) return status;
  const PageBuffer text = page_from_work_image();
  const int rows = w.bottom - w.top + 1;
  int row = 2;
  for (std::string_view line : page_lines(text)) {
    if (row > rows) break;
    write_line(3, row++, line);
  }
  return 0;
}

}  // namespace winlib
