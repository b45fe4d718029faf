// Block transfers on existing files and the library's I/O error rule.
#include <cerrno>

#include "winlib/library_file.h"
#include "winlib/library_state.h"
#include "winlib/window_manager.h"

namespace winlib {

std::int16_t note_io_error(std::FILE* file) {
  LibraryState& s = library();
  if (s.io_error == 0) {
    // A short write on a full disk can fail without an error number; EIO
    // keeps such a failure from reading as success.
    s.io_error = static_cast<std::int16_t>(errno != 0 ? errno : EIO);
  }
  if (file != nullptr && std::feof(file) != 0) {
    s.io_error = -1;
    return 1;
  }
  return 0;
}

std::int16_t io_error() { return library().io_error; }

std::int16_t transfer_at(const char* path, const char* mode, long offset,
                         const std::function<bool(LibraryFile&)>& transfer, bool writes) {
  LibraryState& s = library();
  s.io_error = 0;
  LibraryFile file(path, mode);
  if (!file) {
    note_io_error(nullptr);
    return s.io_error;
  }
  if (!file.seek(offset) || !transfer(file)) {
    note_io_error(file.get());
    return s.io_error;
  }
  if (!file.close() && writes) {
    note_io_error(nullptr);
    return s.io_error;
  }
  return 0;
}

namespace {

// Both block transfers. A read opens for reading only, so that a read-only
// file or a file on a read-only medium can be read (an install disk, a
// documentation CD); a write opens for update.
std::int16_t transfer_block(const char* path, std::int64_t offset,
                            const std::function<bool(LibraryFile&)>& transfer, bool writes) {
  if (path == nullptr) {
    library().io_error = EINVAL;
    return EINVAL;
  }
  return transfer_at(path, writes ? "r+b" : "rb", static_cast<long>(offset), transfer, writes);
}

}  // namespace

std::int16_t read_file_block(void* buffer, const char* path, std::uint16_t size,
                             std::int64_t offset) {
  if (buffer == nullptr && size != 0) {
    library().io_error = EINVAL;
    return EINVAL;
  }
  return transfer_block(
      path, offset, [&](LibraryFile& f) { return f.read(buffer, size); }, false);
}

std::int16_t write_file_block(const void* buffer, const char* path, std::uint16_t size,
                              std::int32_t offset) {
  if (buffer == nullptr && size != 0) {
    library().io_error = EINVAL;
    return EINVAL;
  }
  return transfer_block(
      path, offset, [&](LibraryFile& f) { return f.write(buffer, size); }, true);
}

}  // namespace winlib
