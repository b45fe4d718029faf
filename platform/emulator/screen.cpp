// The text screen of a running program. The cells at B800:0000 and the
// cursor in the BIOS data area are the truth while the CPU runs (a program
// may write there directly); the console gets them when the program waits,
// reads the clock, runs a command or ends, and gives back what the command
// interpreter drew.
#include <cstring>

#include "platform/console/console.h"
#include "platform/emulator/dos_machine.h"

namespace platform::emulator {

void DosMachine::show() {
  Console& console = services.console;
  // Only what changed: every change the console sees is a frame for the
  // display (and a screen dump), and a program may read the clock in a loop.
  ScreenImage image{};
  console.capture(image);
  if (std::memcmp(image.data(), memory() + video_linear, image.size()) != 0) {
    std::memcpy(image.data(), memory() + video_linear, image.size());
    console.restore(image);
  }
  const int col = std::min(cursor_col(), screen_columns - 1);
  const int row = std::min(cursor_row(), screen_rows - 1);
  if (console.cursor_column() != col + 1 || console.cursor_row() != row + 1)
    console.move_cursor(col + 1, row + 1);
  const std::uint8_t start = byte(0x40, 0x61);
  const std::uint8_t end = byte(0x40, 0x60);
  if (start != shown_cursor_start_ || end != shown_cursor_end_) {
    console.set_cursor_shape(start, end);
    shown_cursor_start_ = start;
    shown_cursor_end_ = end;
  }
  last_shown_ = std::chrono::steady_clock::now();
}

void DosMachine::take() {
  const Console& console = services.console;
  ScreenImage image{};
  console.capture(image);
  std::memcpy(memory() + video_linear, image.data(), image.size());
  wrote(video_linear, image.size());
  set_cursor(console.cursor_column() - 1, console.cursor_row() - 1);
}

void DosMachine::show_now_and_then() {
  const auto now = std::chrono::steady_clock::now();
  if (now - last_shown_ < show_every_ms && !slice_end_at_every_block.load(std::memory_order_relaxed))
    return;
  show();
  services.console.flush();
}

void DosMachine::scroll(bool up, int lines, int top, int left, int bottom, int right,
                        std::uint8_t attr) {
  top = std::clamp(top, 0, screen_rows - 1);
  bottom = std::clamp(bottom, 0, screen_rows - 1);
  left = std::clamp(left, 0, screen_columns - 1);
  right = std::clamp(right, 0, screen_columns - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  if (lines <= 0 || lines > height) lines = height;  // 0 blanks the whole window
  std::uint8_t* vram = memory() + video_linear;
  auto cell = [vram](int row, int col) { return vram + 2 * (row * screen_columns + col); };
  const std::size_t width = static_cast<std::size_t>(right - left + 1) * 2;
  if (up) {
    for (int row = top; row + lines <= bottom; ++row)
      std::memmove(cell(row, left), cell(row + lines, left), width);
  } else {
    for (int row = bottom; row - lines >= top; --row)
      std::memmove(cell(row, left), cell(row - lines, left), width);
  }
  const int first_blank = up ? bottom - lines + 1 : top;
  for (int row = first_blank; row < first_blank + lines; ++row) {
    for (int col = left; col <= right; ++col) {
      cell(row, col)[0] = ' ';
      cell(row, col)[1] = attr;
    }
  }
}

void DosMachine::teletype(std::uint8_t c) {
  int col = cursor_col();
  int row = cursor_row();
  std::uint8_t* vram = memory() + video_linear;
  switch (c) {
    case 7:
      show();
      services.console.write_char('\a');
      return;
    case 8:
      if (col > 0) --col;
      break;
    case 10:
      ++row;
      break;
    case 13:
      col = 0;
      break;
    default:
      if (col >= screen_columns) col = screen_columns - 1;
      if (row >= screen_rows) row = screen_rows - 1;
      vram[2 * (row * screen_columns + col)] = c;
      ++col;
      if (col >= screen_columns) {
        col = 0;
        ++row;
      }
      break;
  }
  if (row >= screen_rows) {
    // The new line takes the colour of the cell the cursor was on, as the
    // BIOS's teletype does.
    const int last = screen_rows - 1;
    const std::uint8_t attr = vram[2 * (last * screen_columns + std::min(col, 79)) + 1];
    scroll(true, 1, 0, 0, last, screen_columns - 1, attr);
    row = last;
  }
  set_cursor(col, row);
}

void DosMachine::console_write(std::string_view text) {
  for (const char c : text) teletype(static_cast<std::uint8_t>(c));
}

}  // namespace platform::emulator
