// Text pages of MENUTEMP.DAT: 2000 bytes of lines, each ended by a carriage
// return, then a NUL. format_page builds one in the work image; write_page
// and read_page move page n between the work image and the file.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "winlib/library_state.h"
#include "winlib/window_manager.h"

namespace winlib {

namespace {

std::int32_t page_offset(std::int16_t page) {
  return static_cast<std::int32_t>(page) * static_cast<std::int32_t>(text_page_size);
}

// A page routine called before init_window: EINVAL, as the library's last
// error too.
std::int16_t refuse(LibraryState& s) {
  s.io_error = EINVAL;
  return s.io_error;
}

}  // namespace

std::int16_t write_page(std::int16_t page) {
  LibraryState& s = library();
  if (!s.started()) return refuse(s);
  return write_file_block(s.work_image->data(), swap_path(menutemp_dat), text_page_size,
                          page_offset(page));
}

std::int16_t read_page(std::int16_t page) {
  LibraryState& s = library();
  if (!s.started()) return refuse(s);
  return read_file_block(s.work_image->data(), swap_path(menutemp_dat), text_page_size,
                         page_offset(page));
}

// Each text followed by a carriage return, as "%s\r" repeated count times
// would format them. Texts beyond 1999 characters in all are cut there, so
// that the page always ends with its NUL inside the 2000 bytes.
std::int16_t format_page(std::int16_t page, int count, ...) {
  LibraryState& s = library();
  if (!s.started()) return refuse(s);
  s.work_image->fill(0);
  s.page_buffer->fill(0);
  char* text = reinterpret_cast<char*>(s.work_image->data());
  constexpr std::size_t room = text_page_size - 1;
  std::size_t length = 0;
  va_list args;
  va_start(args, count);
  for (int i = 0; i < count; ++i) {
    const char* item = va_arg(args, const char*);
    if (item == nullptr) item = "";
    const std::size_t n = std::min(std::strlen(item), room - length);
    std::memcpy(text + length, item, n);
    length += n;
    if (length < room) text[length++] = '\r';
  }
  va_end(args);
  return write_page(page);
}

}  // namespace winlib
