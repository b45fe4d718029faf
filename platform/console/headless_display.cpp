// Screen dumps of a headless run, one frame after another in one file.
#include "platform/console/headless_display.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace platform {

namespace {

const char* shape_name(CursorShape shape) {
  switch (shape) {
    case CursorShape::underline: return "underline";
    case CursorShape::block: return "block";
    case CursorShape::hidden: return "hidden";
  }
  return "?";
}

}  // namespace

HeadlessDisplay::HeadlessDisplay(const Console& console, std::string path)
    : console_(console),
      path_(std::move(path)),
      fd_(::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666)) {
  if (fd_ < 0) warn_once(errno);
}

HeadlessDisplay::~HeadlessDisplay() {
  if (fd_ >= 0) ::close(fd_);
}

// Once: a run that cannot record its screen still runs.
void HeadlessDisplay::warn_once(int error) {
  if (warned_) return;
  warned_ = true;
  std::fprintf(stderr, "cannot write the screen dump %s: %s\n", path_.c_str(),
               std::strerror(error));
}

void HeadlessDisplay::present(std::span<const std::uint8_t, screen_image_bytes> /*cells*/,
                              int cursor_x, int cursor_y, CursorShape shape) {
  ++frames_;
  if (fd_ < 0) return;
  frame_.clear();
  frame_ += "=== frame ";
  frame_ += std::to_string(frames_);
  frame_ += ", cursor ";
  frame_ += std::to_string(cursor_x + 1);
  frame_ += ',';
  frame_ += std::to_string(cursor_y + 1);
  frame_ += ' ';
  frame_ += shape_name(shape);
  frame_ += " ===\n";
  console_.append_dump(frame_);
  std::string_view rest = frame_;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      warn_once(n < 0 ? errno : ENOSPC);
      return;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

Outcome<void> begin_screen_dump(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd >= 0) {
    ::close(fd);
    return accepted();
  }
  return Outcome<void>::failure("cannot write the screen dump " + path + ": " +
                                std::strerror(errno));
}

}  // namespace platform
