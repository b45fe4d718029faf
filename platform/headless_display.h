// A display for unattended runs: every frame the program shows is appended
// to a text file, so that a run can be inspected and asserted on afterwards.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "platform/console.h"

namespace platform {

class HeadlessDisplay : public Display {
 public:
  // Frames of console go to the file at path, which is opened, appended to
  // and closed at every frame.
  HeadlessDisplay(const Console& console, std::string path)
      : console_(console), path_(std::move(path)) {}

  // Appends a separator line "=== frame N, cursor X,Y ===" (from 1) and the
  // console's dump.
  void present(std::span<const std::uint8_t, screen_image_bytes> cells, int cursor_x, int cursor_y,
               CursorShape shape) override;

  int frames() const { return frames_; }

 private:
  const Console& console_;
  std::string path_;
  int frames_ = 0;
  bool warned_ = false;
};

// Can the dump file be appended to? An error message when not.
bool check_dump_file(const std::string& path, std::string& error);

}  // namespace platform
