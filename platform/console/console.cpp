#include "platform/console/console.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/base/base.h"

namespace platform {

namespace {

constexpr std::uint8_t blank_attribute = 0x07;
// DOS writes its own text in the PC's normal attribute.
constexpr std::uint8_t dos_attribute = 0x07;

std::size_t cell_offset(int x, int y) {
  return static_cast<std::size_t>((y - 1) * screen_columns + (x - 1)) * 2;
}

bool on_screen(int x, int y) {
  return x >= 1 && x <= screen_columns && y >= 1 && y <= screen_rows;
}

}  // namespace

Console::Console() {
  for (std::size_t i = 0; i < cells_.size(); i += 2) {
    cells_[i] = ' ';
    cells_[i + 1] = blank_attribute;
  }
}

void Console::capture(std::span<std::uint8_t, screen_image_bytes> image) const {
  std::copy(cells_.begin(), cells_.end(), image.begin());
}

void Console::restore(std::span<const std::uint8_t, screen_image_bytes> image) {
  std::copy(image.begin(), image.end(), cells_.begin());
  dirty_ = true;
}

void Console::set_window(Rect r) {
  if (r.left < 1 || r.top < 1 || r.right > screen_columns || r.bottom > screen_rows ||
      r.left > r.right || r.top > r.bottom) {
    return;
  }
  window_ = r;
  // The cursor goes home in the new window, as the PC console's window() does.
  cursor_x_ = r.left;
  cursor_y_ = r.top;
  dirty_ = true;
}

Console::OutputState Console::begin_dos_output() {
  const OutputState before{window_, attribute_};
  window_ = Rect{};
  attribute_ = dos_attribute;
  return before;
}

void Console::end_dos_output(OutputState before) {
  window_ = before.window;
  attribute_ = before.attribute;
}

void Console::move_cursor(int x, int y) {
  const int ax = window_.left + x - 1;
  const int ay = window_.top + y - 1;
  if (x < 1 || y < 1 || ax > window_.right || ay > window_.bottom) return;
  cursor_x_ = ax;
  cursor_y_ = ay;
  dirty_ = true;
}

void Console::scroll_window_up() {
  // Each row of the window takes the one below it, a row's cells at a time.
  const auto row_bytes = static_cast<std::size_t>(window_.right - window_.left + 1) * 2;
  for (int y = window_.top; y < window_.bottom; ++y) {
    const auto below = static_cast<std::ptrdiff_t>(cell_offset(window_.left, y + 1));
    const auto here = static_cast<std::ptrdiff_t>(cell_offset(window_.left, y));
    std::copy_n(cells_.begin() + below, row_bytes, cells_.begin() + here);
  }
  for (int x = window_.left; x <= window_.right; ++x) {
    const std::size_t at = cell_offset(x, window_.bottom);
    cells_[at] = ' ';
    cells_[at + 1] = attribute_;
  }
}

void Console::advance_line() {
  ++cursor_y_;
  if (cursor_y_ > window_.bottom) {
    cursor_y_ = window_.bottom;
    scroll_window_up();
  }
}

void Console::write_char(char c) {
  dirty_ = true;
  switch (c) {
    case '\a':
      flush();
      if (display_ != nullptr) display_->bell();
      return;
    case '\b':
      if (cursor_x_ > window_.left) --cursor_x_;
      return;
    case '\n':
      advance_line();
      return;
    case '\r':
      cursor_x_ = window_.left;
      return;
    default:
      break;
  }
  const std::size_t at = cell_offset(cursor_x_, cursor_y_);
  cells_[at] = static_cast<std::uint8_t>(c);
  cells_[at + 1] = attribute_;
  ++cursor_x_;
  if (cursor_x_ > window_.right) {
    cursor_x_ = window_.left;
    advance_line();
  }
}

void Console::write_text(std::string_view text) {
  for (char c : text) write_char(c);
}

void Console::write_row(int x, int y, std::span<const std::uint8_t> cells) {
  for (std::size_t i = 0; i + 1 < cells.size(); i += 2) {
    put_cell(x + static_cast<int>(i / 2), y, cells[i], cells[i + 1]);
  }
}

void Console::put_cell(int x, int y, std::uint8_t ch, std::uint8_t attr) {
  if (!on_screen(x, y)) return;
  const std::size_t at = cell_offset(x, y);
  cells_[at] = ch;
  cells_[at + 1] = attr;
  dirty_ = true;
}

std::uint8_t Console::char_at(int x, int y) const {
  return on_screen(x, y) ? cells_[cell_offset(x, y)] : 0;
}

std::uint8_t Console::attr_at(int x, int y) const {
  return on_screen(x, y) ? cells_[cell_offset(x, y) + 1] : 0;
}

void Console::clear_screen() {
  for (std::size_t i = 0; i < cells_.size(); i += 2) {
    cells_[i] = ' ';
    cells_[i + 1] = blank_attribute;
  }
  cursor_x_ = 1;
  cursor_y_ = 1;
  dirty_ = true;
}

void Console::set_cursor_shape(int start_line, int end_line) {
  // A start line of 16 and up, or one past the end line, hides the cursor on
  // a PC adapter; a start near the top of the cell makes a block.
  if (start_line >= 16 || start_line > end_line) {
    shape_ = CursorShape::hidden;
  } else if (start_line <= 2) {
    shape_ = CursorShape::block;
  } else {
    shape_ = CursorShape::underline;
  }
  dirty_ = true;
}

void Console::flush() {
  if (!dirty_) return;
  repaint();
}

void Console::repaint() {
  dirty_ = false;
  if (display_ != nullptr) {
    display_->present(cells_, cursor_x_ - 1, cursor_y_ - 1, shape_);
  }
}

namespace {

// The UTF-8 of every character byte, made once: a dump per frame formats
// 2000 glyphs and 2000 attributes.
struct DumpTables {
  std::array<std::string, 256> glyph;
  std::array<std::array<char, 2>, 256> hex{};
  DumpTables() {
    constexpr std::string_view digits = "0123456789ABCDEF";
    for (int c = 0; c < 256; ++c) {
      const auto byte = static_cast<std::uint8_t>(c);
      glyph[byte] = cp437_to_utf8(byte);
      hex[byte] = {digits[byte >> 4], digits[byte & 0x0F]};
    }
  }
};

const DumpTables& dump_tables() {
  static const DumpTables tables;
  return tables;
}

}  // namespace

std::string Console::row_text(int y) const {
  std::string out;
  if (y < 1 || y > screen_rows) {
    out.assign(screen_columns, ' ');
    return out;
  }
  const auto& glyph = dump_tables().glyph;
  for (int x = 1; x <= screen_columns; ++x) out += glyph[cells_[cell_offset(x, y)]];
  return out;
}

std::string Console::dump() const {
  std::string out;
  append_dump(out);
  return out;
}

void Console::append_dump(std::string& out) const {
  const DumpTables& tables = dump_tables();
  out.reserve(out.size() + screen_rows * (screen_columns * 4 + 1) * 2);
  for (int y = 1; y <= screen_rows; ++y) {
    for (int x = 1; x <= screen_columns; ++x) out += tables.glyph[cells_[cell_offset(x, y)]];
    out += '\n';
  }
  for (int y = 1; y <= screen_rows; ++y) {
    for (int x = 1; x <= screen_columns; ++x) {
      const auto& hex = tables.hex[cells_[cell_offset(x, y) + 1]];
      out.append(hex.data(), hex.size());
    }
    out += '\n';
  }
}

}  // namespace platform
