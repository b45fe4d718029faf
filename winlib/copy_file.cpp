// Copies a whole file through the work image, in pieces of at most 4000
// bytes. A failed read or write deletes the target; the source is only read.
// Between the pieces the run stays in the user's hands (long_work_tick).
#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/machine/machine.h"
#include "winlib/files_and_devices.h"
#include "winlib/library_file.h"
#include "winlib/library_state.h"
#include "winlib/window_manager.h"

namespace winlib {

namespace {

constexpr std::int64_t piece_size = static_cast<std::int64_t>(screen_image_size);

// Both names are one file on the host: opening the target for writing would
// empty the source before a byte of it was read.
bool same_file(const char* source, const char* target) {
  const auto a = platform::dos().host_path(source);
  const auto b = platform::dos().host_path(target);
  return a && b && *a == *b;
}

}  // namespace

std::int16_t copy_file(const char* source, const char* target) {
  LibraryState& s = library();
  s.io_error = 0;
  if (source == nullptr || target == nullptr || !s.work_image) {
    s.io_error = EINVAL;
    return s.io_error;
  }
  LibraryFile in(source, "rb");
  if (!in) {
    note_io_error(nullptr);
    return s.io_error;
  }
  if (same_file(source, target)) {
    s.io_error = EINVAL;
    return s.io_error;
  }
  LibraryFile out(target, "wb");
  if (!out) {
    note_io_error(nullptr);
    return s.io_error;
  }
  // From here on every failure leaves no partial target behind.
  auto fail = [&](std::FILE* file) {
    note_io_error(file);
    in.close();
    out.close();
    (void)platform::dos().remove(target);
    return s.io_error;
  };

  // The length as the host has it: 64-bit, so a source past 2 GiB is copied
  // whole instead of wrapping to a negative length.
  const platform::Result<std::int64_t> length = platform::dos().file_length(source);
  if (!length) {
    errno = length.error;
    return fail(nullptr);
  }
  std::uint8_t* image = s.work_image->data();
  for (std::int64_t left = *length; left > 0; left -= piece_size) {
    // A large file takes a while: an ending signal ends the run here, and a
    // Ctrl+C typed meanwhile stops the copy as a failure would.
    if (platform::long_work_tick()) {
      platform::take_break();
      errno = EINTR;
      return fail(nullptr);
    }
    const auto piece = static_cast<std::size_t>(std::min(left, piece_size));
    if (!in.read(image, piece)) return fail(in.get());
    if (!out.write(image, piece)) return fail(out.get());
  }
  in.close();
  // Buffered bytes reach the disk at the close: a full disk shows there.
  if (!out.close()) return fail(nullptr);
  return 0;
}

}  // namespace winlib
