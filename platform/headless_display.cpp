// Screen dumps of a headless run, one frame after another in one file.
#include "platform/headless_display.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace platform {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

const char* shape_name(CursorShape shape) {
  switch (shape) {
    case CursorShape::underline: return "underline";
    case CursorShape::block: return "block";
    case CursorShape::hidden: return "hidden";
  }
  return "?";
}

}  // namespace

void HeadlessDisplay::present(std::span<const std::uint8_t, screen_image_bytes> /*cells*/,
                              int cursor_x, int cursor_y, CursorShape shape) {
  ++frames_;
  File file(std::fopen(path_.c_str(), "ab"));
  if (!file) {
    // Once: a run that cannot record its screen still runs.
    if (!warned_) {
      std::fprintf(stderr, "cannot write the screen dump %s: %s\n", path_.c_str(),
                   std::strerror(errno));
      warned_ = true;
    }
    return;
  }
  const std::string separator = "=== frame " + std::to_string(frames_) + ", cursor " +
                                std::to_string(cursor_x + 1) + "," + std::to_string(cursor_y + 1) +
                                " " + shape_name(shape) + " ===\n";
  std::string dump = console_.dump();
  if (!dump.empty() && dump.back() != '\n') dump.push_back('\n');
  std::fwrite(separator.data(), 1, separator.size(), file.get());
  std::fwrite(dump.data(), 1, dump.size(), file.get());
}

bool check_dump_file(const std::string& path, std::string& error) {
  File file(std::fopen(path.c_str(), "ab"));
  if (file) return true;
  error = "cannot write the screen dump " + path + ": " + std::strerror(errno);
  return false;
}

}  // namespace platform
