// Slots of WIN.DAT (one per window) and SCREEN.DAT (whole-screen snapshots):
// the screen image and the window state, 4056 bytes at slot number x 4056.
#include "winlib/swap_slot.h"

#include <cerrno>

#include "platform/machine/machine.h"
#include "winlib/library_file.h"
#include "winlib/window_manager.h"

namespace winlib {

namespace {

// Slot numbers below 0 and calls while stopped are refused before any file
// is touched.
bool refuse_slot(std::int16_t n) {
  LibraryState& s = library();
  if (n >= 0 && s.started()) return false;
  s.io_error = EINVAL;
  return true;
}

long slot_offset(std::int16_t n) {
  return static_cast<long>(n) * static_cast<long>(swap_slot_size);
}

// Checks the open of a swap file, takes the screen into the work image when
// asked (only once the file is open, so that a failed open leaves the work
// image as it was) and positions the file at slot n. On failure the I/O
// error rule has run and the status is in io_error.
bool open_slot(std::int16_t n, LibraryFile& file, SlotImage image) {
  if (!file) {
    note_io_error(nullptr);
    return false;
  }
  if (image == SlotImage::from_screen) platform::console().capture(*library().work_image);
  if (!file.seek(slot_offset(n))) {
    note_io_error(file.get());
    return false;
  }
  return true;
}

}  // namespace

std::int16_t read_swap_slot(SwapFile swap_file, std::int16_t n) {
  if (refuse_slot(n)) return EINVAL;
  LibraryState& s = library();
  s.io_error = 0;
  LibraryFile file(swap_path(swap_file), "r+b");
  if (!open_slot(n, file, SlotImage::as_is)) return s.io_error;
  // One read of the whole slot. The state is read aside and taken only when
  // whole, so that a cut slot never leaves a mixture of two window states
  // behind; the image keeps what came of it.
  WindowState state;
  const std::size_t got = file.read_parts(
      {{s.work_image->data(), screen_image_size}, {state.bytes.data(), window_state_size}});
  if (got < swap_slot_size) {
    note_io_error(file.get());
    return s.io_error;
  }
  s.window = state;
  return 0;
}

std::int16_t write_swap_slot(SwapFile swap_file, std::int16_t n, SlotImage image) {
  if (refuse_slot(n)) return EINVAL;
  LibraryState& s = library();
  s.io_error = 0;
  LibraryFile file(swap_path(swap_file), "r+b");
  if (!open_slot(n, file, image)) return s.io_error;
  // One write of the whole slot.
  if (!file.write_parts({{s.work_image->data(), screen_image_size},
                         {s.window.bytes.data(), window_state_size}})) {
    note_io_error(file.get());
    return s.io_error;
  }
  if (!file.close()) {
    note_io_error(nullptr);
    return s.io_error;
  }
  return 0;
}

std::int16_t read_window_slot(std::int16_t n) { return read_swap_slot(win_dat, n); }
std::int16_t write_window_slot(std::int16_t n) { return write_swap_slot(win_dat, n); }

}  // namespace winlib
