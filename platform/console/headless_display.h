// A display for unattended runs: every frame the program shows is appended
// to a text file, so that a run can be inspected and asserted on afterwards.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/console/console.h"

namespace platform {

class HeadlessDisplay : public Display {
 public:
  // Frames of console go to the end of the file at path, opened here once
  // and kept open for the run (created when missing).
  HeadlessDisplay(const Console& console, std::string path);
  ~HeadlessDisplay() override;
  HeadlessDisplay(const HeadlessDisplay&) = delete;
  HeadlessDisplay& operator=(const HeadlessDisplay&) = delete;

  // Appends a separator line "=== frame N, cursor X,Y shape ===" (from 1)
  // and the console's dump, in one write.
  void present(std::span<const std::uint8_t, screen_image_bytes> cells, int cursor_x, int cursor_y,
               CursorShape shape) override;

  int frames() const { return frames_; }

 private:
  void warn_once(int error);

  const Console& console_;
  std::string path_;
  int fd_ = -1;
  int frames_ = 0;
  bool warned_ = false;
  std::string frame_;  // reused from frame to frame
};

// Starts the dump of a run: the file is emptied, so that it holds this
// run's frames only. A message when it cannot be written.
Outcome<void> begin_screen_dump(const std::string& path);

}  // namespace platform
