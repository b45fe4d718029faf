// The text file viewer: one 2000-byte block of the file per page, read anew
// for every page; PgDn goes on at the first byte that did not fit, PgUp
// scans the block before the page backwards for where the page must begin.
// Home shows the first page; End the last, found as PgUp finds a page,
// from the end of the file. No index of lines is kept, so a file of any
// size costs the same.
#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/machine/machine.h"
#include "winlib/files_and_devices.h"
#include "winlib/library_state.h"
#include "winlib/text_viewer.h"
#include "winlib/window_manager.h"

namespace winlib {

namespace {

constexpr std::uint8_t cr = 0x0D;
constexpr std::uint8_t lf = 0x0A;
constexpr int block_size = static_cast<int>(text_page_size);

enum class Step { draw_forward, scan_backward, wait_for_key };

class Viewer {
 public:
  Viewer(const char* name, bool wrap, PageBuffer& block, std::int64_t offset)
      : name_(name), wrap_(wrap), block_(block), offset_(offset) {
    const platform::Rect box = platform::console().window();
    width_ = box.right - box.left + 1;
    height_ = box.bottom - box.top + 1;
    // Columns 3 .. W - 2 and rows 2 .. H - 1; a window too small for one
    // cell has no text area, and then neither draw nor scan may run, since
    // their wraps would never reach a cell.
    has_area_ = width_ - 2 >= 3 && height_ - 1 >= 2;
  }

  std::int16_t run() {
    for (;;) {
      if (step_ != Step::wait_for_key) {
        fill_window(0);
        block_.fill(0);
        const std::int16_t status = read_file_block(block_.data(), name_, block_size, offset_);
        if (status == -1) {
          last_page_ = true;
        } else if (status == 0) {
          last_page_ = false;
        } else {
          return status;
        }
        if (step_ == Step::draw_forward) {
          draw_forward();
          step_ = Step::wait_for_key;
        } else {
          scan_backward();
          scan_length_ = block_size;
          x_ = 3;
          y_ = 2;
          step_ = Step::draw_forward;
        }
        continue;
      }
      const std::uint16_t code = platform::keyboard().read_key();
      if (code == platform::key::esc) return 0;
      if (code == platform::key::pgup) page_up();
      if (code == platform::key::pgdn) page_down();
      if (code == platform::key::home) first_page();
      if (code == platform::key::end) {
        if (const std::int16_t status = last_page(); status != 0) return status;
      }
    }
  }

 private:
  std::uint8_t byte_at(int i) const { return static_cast<std::uint8_t>(block_[static_cast<std::size_t>(i)]); }

  void page_up() {
    if (!has_area_ || offset_ == 0) {
      // The first page is drawn again; the start index keeps its value.
      x_ = 3;
      y_ = 2;
      step_ = Step::draw_forward;
      return;
    }
    if (offset_ >= block_size) {
      offset_ -= block_size;
      scan_length_ = block_size;
    } else {
      scan_length_ = static_cast<int>(offset_);
      offset_ = 0;
    }
    x_ = width_ - 2;
    y_ = height_ - 1;
    step_ = Step::scan_backward;
  }

  void page_down() {
    if (!last_page_) offset_ += end_index_;
    draw_forward_from_offset();
  }

  // The page the call starts with at offset 0.
  void first_page() {
    offset_ = 0;
    draw_forward_from_offset();
  }

  // A page drawn forward from offset_, at the window's first text cell.
  void draw_forward_from_offset() {
    last_page_ = false;
    start_index_ = 0;
    scan_length_ = block_size;
    x_ = 3;
    y_ = 2;
    step_ = Step::draw_forward;
  }

  // The page that ends with the file: the backward scan from the end, as a
  // PgUp from a page that would begin there. 0, or the error number of the
  // file's length.
  std::int16_t last_page() {
    const auto length = platform::dos().file_length(name_);
    if (!length) {
      library().io_error = static_cast<std::int16_t>(length.error);
      return library().io_error;
    }
    if (!has_area_ || *length == 0) {
      first_page();
      return 0;
    }
    scan_length_ = static_cast<int>(std::min<std::int64_t>(*length, block_size));
    offset_ = *length - scan_length_;
    x_ = width_ - 2;
    y_ = height_ - 1;
    step_ = Step::scan_backward;
    return 0;
  }

  void put(std::uint8_t b) {
    platform::Console& con = platform::console();
    con.move_cursor(x_, y_);
    if (b == 0x07 || b == 0x08) {
      // The bell and backspace would sound or move the cursor; shown as
      // their glyphs, the page keeps its layout.
      con.put_cell(con.cursor_column(), con.cursor_row(), b, con.attribute());
    } else {
      con.write_char(static_cast<char>(b));
    }
  }

  void draw_forward() {
    const int right = width_ - 2;
    const int bottom = height_ - 1;
    int i = start_index_;
    if (!has_area_) {
      end_index_ = i;
      return;
    }
    while (i < block_size) {
      const std::uint8_t b = byte_at(i);
      if (b == cr) {
        ++i;
        continue;
      }
      if (b == 0) break;
      if (x_ <= right && y_ <= bottom) {
        if (b == lf) {
          x_ = 3;
          ++y_;
        } else {
          put(b);
          ++x_;
        }
      } else if (x_ > right) {
        if (wrap_) {
          x_ = 3;
          ++y_;
          continue;  // the same byte again, on the next row
        }
        if (b == lf) {
          x_ = 3;
          ++y_;
        }
      } else {
        last_page_ = false;  // the area is full
        break;
      }
      ++i;
    }
    end_index_ = i;
  }

  // Moves the page offset back to where a page must begin so that it ends
  // just before the page now shown.
  void scan_backward() {
    const int right = width_ - 2;
    int i = scan_length_ - 1;
    if (!wrap_) --i;  // the byte just before the page is not examined
    while (i >= 0) {
      const std::uint8_t b = byte_at(i);
      if (wrap_ && b == cr) {
        --i;
        continue;
      }
      if (x_ >= 3 && y_ >= 2) {
        if (b == lf) {
          x_ = right;
          --y_;
        } else {
          --x_;
        }
      } else if (wrap_ && x_ <= 2) {
        x_ = right;
        --y_;
        continue;  // the same byte again, on the row above
      } else if (!wrap_ && b == lf && x_ <= 2) {
        // Cut mode counts every byte, carriage returns and letters alike.
        x_ = right;
        --y_;
      } else if (y_ <= 1) {
        break;
      }
      // else (cut mode): a byte beyond the left edge of a cut line
      --i;
    }
    offset_ += i + 1;
    // In cut mode a page found by the scan begins with the line feed that
    // took the scan up to row 1 (the end of the line before the page), which
    // the draw skips; that line feed may be the block's first byte, so the
    // row tells, not whether the scan stopped. A scan that used every byte
    // and stayed below row 1 found no such line feed: its page begins with
    // text (at the start of the file, the file's first byte), which is drawn.
    start_index_ = !wrap_ && y_ <= 1 ? 1 : 0;
  }

  const char* name_;
  bool wrap_;
  PageBuffer& block_;
  int width_ = 0;
  int height_ = 0;
  bool has_area_ = false;
  std::int64_t offset_ = 0;  // 64-bit: no wrap past 2 GiB
  int start_index_ = 0;
  int end_index_ = 0;
  int scan_length_ = block_size;
  bool last_page_ = false;
  int x_ = 3;
  int y_ = 2;
  Step step_ = Step::draw_forward;
};

}  // namespace

std::int16_t view_text_file_at(const char* name, std::int16_t wrap, std::int64_t offset) {
  LibraryState& s = library();
  if (!s.page_buffer || name == nullptr || offset < 0) {
    s.io_error = EINVAL;
    return EINVAL;
  }
  Viewer viewer(name, wrap == 1, *s.page_buffer, offset);
  return viewer.run();
}

std::int16_t view_text_file(const char* name, std::int16_t wrap) {
  return view_text_file_at(name, wrap, 0);
}

}  // namespace winlib
