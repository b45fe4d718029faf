// LPT1 on a host file or device node. The descriptor is non-blocking, so a
// device that cannot take a byte answers busy instead of stopping the
// program; a write that fails (device unplugged, disk full) answers I/O
// error and the next request opens the device again.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/devices/printer.h"

namespace platform {

FilePrinter::FilePrinter(std::string path, BusyPacing pacing)
    : path_(std::move(path)), polls_(pacing) {}

FilePrinter::~FilePrinter() { close_device(); }

bool FilePrinter::open_device() {
  if (fd_ >= 0) return true;
  constexpr int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  fd_ = ::open(path_.c_str(), flags);
  // A missing file is made, but never a missing device node: an unplugged
  // printer must not leave a plain file under /dev for its return.
  if (fd_ < 0 && errno == ENOENT && !std::string_view(path_).starts_with("/dev/")) {
    fd_ = ::open(path_.c_str(), flags | O_CREAT, 0666);
  }
  return fd_ >= 0;
}

void FilePrinter::close_device() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  polls_.reset();
}

std::uint8_t FilePrinter::status() {
  if (!open_device()) return printer_status::io_error;
  switch (polls_.status(fd_)) {
    case PacedPolls::Answer::ready: return printer_status::ready;
    case PacedPolls::Answer::busy: return printer_status::busy;
    case PacedPolls::Answer::failed: break;
  }
  close_device();
  return printer_status::io_error;
}

std::uint8_t FilePrinter::print(std::uint8_t byte) {
  if (!open_device()) return printer_status::io_error;
  switch (polls_.print(fd_, byte)) {
    case PacedPolls::Answer::ready: return printer_status::ready;
    case PacedPolls::Answer::busy: return printer_status::not_taken;
    case PacedPolls::Answer::failed: break;
  }
  close_device();
  return printer_status::io_error;
}

}  // namespace platform
