// Lays a 2000-character screen of a screen file over the current text window.
#include <cerrno>

#include "winlib/library_file.h"
#include "winlib/library_state.h"
#include "winlib/screen_cells.h"
#include "winlib/window_manager.h"

namespace winlib {

std::int16_t show_screen_file(std::int16_t n, const char* path) {
  LibraryState& s = library();
  const platform::Rect w = platform::console().window();
  s.io_error = 0;
  if (n < 0 || path == nullptr || !s.started()) {
    s.io_error = EINVAL;
    return s.io_error;
  }
  PageBuffer& page = *s.page_buffer;
  {
    // For reading only: a screen file on a read-only disk still shows.
    LibraryFile file(path, "rb");
    if (!file) {
      note_io_error(nullptr);
      return s.io_error;
    }
    const long offset = static_cast<long>(n) * static_cast<long>(text_page_size);
    if (!file.seek(offset) || !file.read(page.data(), text_page_size)) {
      note_io_error(file.get());
      return s.io_error;
    }
  }

  ScreenBuffer& image = *s.work_image;
  platform::console().capture(image);
  // Space and NUL are transparent: the window's frame and fill show there.
  for (int y = first_row(w.top); y <= last_row(w.bottom); ++y) {
    for (int x = first_column(w.left); x <= last_column(w.right); ++x) {
      const auto c = static_cast<std::uint8_t>(
          page[static_cast<std::size_t>((y - 1) * platform::screen_columns + (x - 1))]);
      if (c != ' ' && c != 0) set_cell_char(image, x, y, c);
    }
  }
  platform::console().restore(image);
  return 0;
}

}  // namespace winlib
