// A block of bytes copied from one place of a file to a place of another
// (or the same) file, both held open only for the call.
#include <cerrno>

#include "winlib/files_and_devices.h"
#include "winlib/library_file.h"
#include "winlib/library_state.h"
#include "winlib/window_manager.h"

namespace winlib {

std::int16_t copy_file_block(void* buffer, const char* source, std::int32_t source_offset,
                             const char* target, std::int32_t target_offset,
                             std::uint16_t count) {
  LibraryState& s = library();
  s.io_error = 0;
  if (source == nullptr || target == nullptr || (buffer == nullptr && count != 0)) {
    s.io_error = EINVAL;
    return s.io_error;
  }
  LibraryFile in(source, "r+b");
  if (!in) {
    note_io_error(nullptr);
    return s.io_error;
  }
  LibraryFile out(target, "r+b");
  if (!out) {
    note_io_error(nullptr);
    return s.io_error;
  }
  if (!in.seek(source_offset)) {
    note_io_error(in.get());
    return s.io_error;
  }
  if (!out.seek(target_offset)) {
    note_io_error(out.get());
    return s.io_error;
  }
  if (!in.read(buffer, count)) {
    note_io_error(in.get());
    return s.io_error;
  }
  if (!out.write(buffer, count) || !out.close()) {
    note_io_error(out.get());
    return s.io_error;
  }
  return 0;
}

}  // namespace winlib
