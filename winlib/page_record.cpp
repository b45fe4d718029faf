// Page record files: print pages stored as records of 4880 bytes.
#include <cerrno>

#include "winlib/files_and_devices.h"
#include "winlib/library_file.h"
#include "winlib/library_state.h"
#include "winlib/window_manager.h"

namespace winlib {

namespace {

template <typename Transfer>
std::int16_t transfer_record(std::int16_t n, const char* path, Transfer transfer, bool writes) {
  LibraryState& s = library();
  s.io_error = 0;
  if (path == nullptr || !s.print_page) {
    s.io_error = EINVAL;
    return s.io_error;
  }
  LibraryFile file(path, "r+b");
  if (!file) {
    note_io_error(nullptr);
    return s.io_error;
  }
  // At most 32767 x 4880, which fits 32 bits; a negative record number
  // gives a negative offset, which the positioning refuses.
  const std::int32_t offset = std::int32_t{n} * static_cast<std::int32_t>(print_page_size);
  if (!file.seek(offset) || !transfer(file, *s.print_page)) {
    note_io_error(file.get());
    return s.io_error;
  }
  // Buffered bytes that do not reach the disk are a failed write.
  if (!file.close() && writes) {
    note_io_error(nullptr);
    return s.io_error;
  }
  return 0;
}

}  // namespace

std::int16_t read_page_record(std::int16_t n, const char* path) {
  return transfer_record(
      n, path, [](LibraryFile& f, PrintPage& page) { return f.read(page.data(), page.size()); },
      false);
}

std::int16_t write_page_record(std::int16_t n, const char* path) {
  return transfer_record(
      n, path, [](LibraryFile& f, PrintPage& page) { return f.write(page.data(), page.size()); },
      true);
}

}  // namespace winlib
