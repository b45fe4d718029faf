#include "winlib/read_only_block.h"

#include <cerrno>

#include "winlib/library_file.h"
#include "winlib/library_state.h"
#include "winlib/window_manager.h"

namespace winlib {

std::int16_t read_only_block(void* buffer, const char* path, std::uint16_t size,
                             std::int64_t offset) {
  LibraryState& s = library();
  s.io_error = 0;
  if (path == nullptr || (buffer == nullptr && size != 0)) {
    s.io_error = EINVAL;
    return s.io_error;
  }
  LibraryFile file(path, "rb");
  if (!file) {
    note_io_error(nullptr);
    return s.io_error;
  }
  if (!file.seek(static_cast<long>(offset)) || !file.read(buffer, size)) {
    note_io_error(file.get());
    return s.io_error;
  }
  return 0;
}

}  // namespace winlib
