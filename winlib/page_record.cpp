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
  if (path == nullptr || !s.print_page) {
    s.io_error = EINVAL;
    return s.io_error;
  }
  // At most 32767 x 4880, which fits 32 bits; a negative record number
  // gives a negative offset, which the positioning refuses.
  const std::int32_t offset = std::int32_t{n} * static_cast<std::int32_t>(print_page_size);
  return transfer_at(
      path, "r+b", offset, [&](LibraryFile& f) { return transfer(f, *s.print_page); }, writes);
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
