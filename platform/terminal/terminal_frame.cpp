#include "platform/terminal/terminal_frame.h"

#include <algorithm>

#include "platform/terminal/terminal_type.h"

namespace platform {

int terminal_colour(int pc) {
  return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2) | (pc & 8);
}

FrameWriter::FrameWriter(TerminalAbilities abilities) : can_(std::move(abilities)) {
  for (std::size_t c = 0; c < can_.glyph.size(); ++c) blank_glyph_[c] = can_.glyph[c] == " ";
}

const std::string& FrameWriter::colour(bool foreground, int c) {
  const auto i = static_cast<std::size_t>(c & 0x0F);
  auto& cache = foreground ? foreground_ : background_;
  auto& filled = foreground ? foreground_filled_ : background_filled_;
  if ((filled & (1U << i)) == 0) {
    // A direct-colour description (more colours than a palette has, as
    // xterm-direct) reads a number from 8 up (16 or 256 in some) as a
    // 0xRRGGBB value, where 11 would be a near-black blue. Below 8 every
    // one of them keeps the palette, so the bright colours alone go as the
    // PC shows them; each has 0x55 of red or more, above every such limit.
    static constexpr std::array<int, 8> bright_rgb{0x555555, 0xFF5555, 0x55FF55, 0xFFFF55,
                                                   0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};
    const bool direct = can_.colours > 256;
    const int number = direct && i >= 8 ? bright_rgb[i - 8] : static_cast<int>(i);
    cache[i] = terminfo_with(foreground ? can_.foreground : can_.background, number);
    filled |= 1U << i;
  }
  return cache[i];
}

const std::string& FrameWriter::erase_string(int count) {
  if (count < 1 || count > screen_columns) return uncached_ = terminfo_with(can_.erase_chars, count);
  std::string& s = erase_[static_cast<std::size_t>(count)];
  if (s.empty()) s = terminfo_with(can_.erase_chars, count);
  return s;
}

const std::string& FrameWriter::column_string(int x) {
  // Terminals wider than any in use are filled in each time.
  constexpr int widest_cached = 1024;
  if (x < 0 || x >= widest_cached) return uncached_ = terminfo_with(can_.column_address, x);
  const auto i = static_cast<std::size_t>(x);
  if (i >= column_.size()) column_.resize(i + 1);
  if (column_[i].empty()) column_[i] = terminfo_with(can_.column_address, x);
  return column_[i];
}

FrameWriter::Pen FrameWriter::pen_for(std::uint8_t attr) const {
  Pen pen;
  if (can_.colours >= 16) {
    pen.foreground = terminal_colour(attr & 0x0F);
    pen.background = terminal_colour((attr >> 4) & 0x0F);
  } else if (can_.colours >= 8) {
    // Bright foregrounds as bold; the bright background is lost.
    pen.foreground = terminal_colour(attr & 0x07);
    pen.background = terminal_colour((attr >> 4) & 0x07);
    pen.bold = (attr & 0x08) != 0;
  } else {
    pen.reverse = (attr & 0xF0) != 0;
    pen.bold = (attr & 0x08) != 0;
  }
  return pen;
}

void FrameWriter::set_pen(std::string& out, const Pen& want) {
  // Bold and reverse have no way back but the reset of everything.
  if (!pen_known_ || (pen_.bold && !want.bold) || (pen_.reverse && !want.reverse) ||
      (pen_.foreground >= 0 && want.foreground < 0) ||
      (pen_.background >= 0 && want.background < 0)) {
    out += can_.normal;
    pen_ = Pen{};
    pen_known_ = true;
  }
  if (want.line_drawing != pen_.line_drawing) {
    out += want.line_drawing ? can_.line_drawing_on : can_.line_drawing_off;
  }
  if (want.bold && !pen_.bold) out += can_.bold;
  if (want.reverse && !pen_.reverse) out += can_.reverse;
  if (want.foreground >= 0 && want.foreground != pen_.foreground) {
    out += colour(true, want.foreground);
  }
  if (want.background >= 0 && want.background != pen_.background) {
    out += colour(false, want.background);
  }
  pen_ = want;
}

void FrameWriter::move(std::string& out, int x, int y) {
  if (x == x_ && y == y_) return;
  if (y == y_ && x_ >= 0 && !can_.column_address.empty()) {
    out += column_string(x);
  } else {
    std::string there = terminfo_with(can_.cursor_address, y, x);
    // The row below from a known place: down, then to the column (to the
    // row's start by a return, as text flows), shorter than an address once
    // rows have two digits. The row below exists, so the move down never
    // scrolls; where the line feed also returns (the terminal's own output
    // translation), the column is set after it all the same.
    if (y == y_ + 1 && x_ >= 0 && !can_.cursor_down.empty() &&
        (x == 0 ? !can_.carriage_return.empty() : !can_.column_address.empty())) {
      std::string down = x == 0 ? can_.carriage_return + can_.cursor_down
                                : can_.cursor_down + column_string(x);
      if (down.size() < there.size()) there = std::move(down);
    }
    out += there;
  }
  x_ = x;
  y_ = y;
}

void FrameWriter::set_cursor(std::string& out, Cursor cursor) {
  if (cursor == cursor_) return;
  switch (cursor) {
    case Cursor::hidden: out += can_.cursor_hidden; break;
    case Cursor::block:
      out += can_.cursor_block.empty() ? can_.cursor_normal : can_.cursor_block;
      break;
    case Cursor::normal:
    case Cursor::unknown: out += can_.cursor_normal; break;
  }
  cursor_ = cursor;
}

void FrameWriter::clear(std::string& out) {
  pen_known_ = false;
  set_pen(out, Pen{});
  if (std::any_of(can_.in_line_drawing.begin(), can_.in_line_drawing.end(),
                  [](bool b) { return b; })) {
    out += can_.enable_line_drawing;
  }
  out += can_.clear_screen;
  x_ = 0;
  y_ = 0;
}

void FrameWriter::forget() {
  shown_valid_ = false;
  pen_known_ = false;
  x_ = -1;
  y_ = -1;
  cursor_ = Cursor::unknown;
}

bool FrameWriter::fill_gap(std::string& out,
                           std::span<const std::uint8_t, screen_image_bytes> cells, int x, int y,
                           int tx, int ty) {
  // A few unchanged cells between the cursor and the next changed one on
  // the same row: sending them again can be cheaper than a cursor move, if
  // they need no pen change.
  if (ty != y_ || tx <= x_ || x_ < 0 || !pen_known_) return false;
  const int gap = tx - x_;
  if (gap > 4 || x - gap < 0) return false;
  std::size_t bytes = 0;
  for (int i = x - gap; i < x; ++i) {
    const auto at = static_cast<std::size_t>((y * screen_columns + i) * 2);
    Pen pen = pen_for(cells[at + 1]);
    pen.line_drawing = can_.in_line_drawing[cells[at]];
    if (pen != pen_) return false;
    bytes += can_.glyph[cells[at]].size();
  }
  const std::size_t move_bytes = can_.column_address.empty()
                                     ? terminfo_with(can_.cursor_address, ty, tx).size()
                                     : column_string(tx).size();
  if (bytes >= move_bytes) return false;
  for (int i = x - gap; i < x; ++i) {
    out += can_.glyph[cells[static_cast<std::size_t>((y * screen_columns + i) * 2)]];
  }
  x_ = tx;
  return true;
}

int FrameWriter::blank_run(std::span<const std::uint8_t, screen_image_bytes> cells, int x, int y,
                           int left, int columns, const Pen& pen) {
  // Erased cells are blanks in the background colour: only where the
  // terminal erases with the colour set (or the default one is wanted), and
  // never in reverse video, whose colours an erase would not swap.
  if (can_.erase_chars.empty() || pen.reverse) return 0;
  if (!can_.back_colour_erase && pen.background >= 0) return 0;
  auto blank_at = [&](int i) {
    const auto at = static_cast<std::size_t>((y * screen_columns + i) * 2);
    return blank_glyph_[cells[at]] && cells[at + 1] == cells[static_cast<std::size_t>(
                                                               (y * screen_columns + x) * 2 + 1)];
  };
  auto changed_at = [&](int i) {
    const auto at = static_cast<std::size_t>((y * screen_columns + i) * 2);
    return !shown_valid_ || shown_[at] != cells[at] || shown_[at + 1] != cells[at + 1];
  };
  if (!blank_at(x)) return 0;
  // The blanks from x up to the last changed one among them.
  const int end = std::min(screen_columns, columns - left);
  int last = x;
  int i = x + 1;
  for (; i < end && blank_at(i); ++i)
    if (changed_at(i)) last = i;
  const int count = last - x + 1;
  std::size_t cost = erase_string(count).size();
  if (cost >= static_cast<std::size_t>(count)) return 0;
  // After an erase the cursor is where it was: a change further along the
  // row then costs a move that blanks written one by one would not.
  bool more = false;
  for (int j = last + 1; j < end && !more; ++j) more = changed_at(j);
  if (more) cost += can_.column_address.empty() ? 8 : column_string(left + last + 1).size();
  return cost < static_cast<std::size_t>(count) ? count : 0;
}

namespace {

// The mark beside a row left out: an arrow towards it, bright on red.
constexpr std::uint8_t mark_up = 0x1E;
constexpr std::uint8_t mark_down = 0x1F;
constexpr std::uint8_t mark_attr = 0x4F;

bool same_row(std::span<const std::uint8_t, screen_image_bytes> a, const ScreenImage& b, int y) {
  const auto at = static_cast<std::ptrdiff_t>(y * screen_columns * 2);
  return std::equal(a.begin() + at, a.begin() + at + screen_columns * 2, b.begin() + at);
}

}  // namespace

// Letters and digits of a row: a row of frame lines and blanks says less
// than one with words on it.
int words_in_row(std::span<const std::uint8_t, screen_image_bytes> cells, int y) {
  int count = 0;
  for (int x = 0; x < screen_columns; ++x) {
    const std::uint8_t ch = cells[static_cast<std::size_t>((y * screen_columns + x) * 2)];
    if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) ++count;
  }
  return count;
}

int FrameWriter::choose_hidden_row(std::span<const std::uint8_t, screen_image_bytes> cells,
                                   int cursor_y, bool cursor_shown) const {
  const int last = screen_rows - 1;
  if (cursor_shown && cursor_y == 0) return last;
  if (cursor_shown && cursor_y == last) return 0;
  // Rows 0 and 24 never hold the mark: shown_ has them as the program drew them.
  const bool short_before = shown_valid_ && shown_rows_ == screen_rows - 1;
  const bool top_changed = !short_before || !same_row(cells, shown_, 0);
  const bool bottom_changed = !short_before || !same_row(cells, shown_, last);
  if (bottom_changed && !top_changed) return 0;
  if (top_changed && !bottom_changed) return last;
  if (top_changed && bottom_changed) {
    // A new picture: the row with fewer words goes (the title screen's top
    // frame line, not its prompt on the bottom one).
    const int top_words = words_in_row(cells, 0);
    const int bottom_words = words_in_row(cells, last);
    if (top_words < bottom_words) return 0;
    if (bottom_words < top_words) return last;
  }
  return hidden_row_;
}

void FrameWriter::frame(std::string& out, std::span<const std::uint8_t, screen_image_bytes> cells,
                        int cursor_x, int cursor_y, CursorShape shape, int columns, int rows) {
  if (rows != screen_rows - 1) {
    draw_cells(out, cells, cursor_x, cursor_y, shape, columns, rows,
               std::max(0, (rows - screen_rows) / 2));
    return;
  }
  const bool cursor_shown = shape != CursorShape::hidden && cursor_x >= 0 &&
                            cursor_x < screen_columns && cursor_y >= 0 && cursor_y < screen_rows;
  const int hidden = choose_hidden_row(cells, cursor_y, cursor_shown);
  if (hidden != hidden_row_) {
    // Every row moves one up or down on the terminal.
    hidden_row_ = hidden;
    shown_valid_ = false;
  }
  // The mark goes into the cells, so that it is sent, and sent again, as
  // any cell is: at the end of the row beside the hidden one, or one cell
  // before it where the bottom-right corner cannot be written.
  ScreenImage marked;
  std::copy(cells.begin(), cells.end(), marked.begin());
  const int mark_row = hidden == 0 ? 1 : screen_rows - 2;
  const int left = std::max(0, (columns - screen_columns) / 2);
  const bool corner = hidden != 0 && left + screen_columns == columns && can_.auto_margin &&
                      !can_.eats_newline;
  const auto at =
      static_cast<std::size_t>((mark_row * screen_columns + screen_columns - (corner ? 2 : 1)) * 2);
  marked[at] = hidden == 0 ? mark_up : mark_down;
  marked[at + 1] = mark_attr;
  draw_cells(out, marked, cursor_x, cursor_y, shape, columns, rows, hidden == 0 ? -1 : 0);
}

void FrameWriter::draw_cells(std::string& out,
                             std::span<const std::uint8_t, screen_image_bytes> cells, int cursor_x,
                             int cursor_y, CursorShape shape, int columns, int rows, int top) {
  out.reserve(out.size() + (shown_valid_ ? 256 : 8192));
  if (!shown_valid_ || columns != shown_columns_ || rows != shown_rows_) {
    clear(out);
    shown_valid_ = false;
    shown_columns_ = columns;
    shown_rows_ = rows;
  }
  // A larger terminal shows the screen in its middle.
  const int left = std::max(0, (columns - screen_columns) / 2);
  // Without xenl, a character in the bottom-right corner would scroll the
  // whole terminal up one line; that one cell is not drawn there.
  const bool corner_scrolls = can_.auto_margin && !can_.eats_newline;
  // Neighbouring cells mostly share their attribute: its pen is worked out
  // once for a run of them.
  int last_attr = -1;
  Pen attr_pen;
  for (int y = 0; y < screen_rows; ++y) {
    const auto row_at = static_cast<std::size_t>(y * screen_columns * 2);
    // A row unchanged since the last frame costs one comparison.
    if (shown_valid_ && std::equal(cells.begin() + static_cast<std::ptrdiff_t>(row_at),
                                   cells.begin() + static_cast<std::ptrdiff_t>(row_at) +
                                       screen_columns * 2,
                                   shown_.begin() + static_cast<std::ptrdiff_t>(row_at))) {
      continue;
    }
    for (int x = 0; x < screen_columns; ++x) {
      const auto at = static_cast<std::size_t>((y * screen_columns + x) * 2);
      const std::uint8_t ch = cells[at];
      const std::uint8_t attr = cells[at + 1];
      if (shown_valid_ && shown_[at] == ch && shown_[at + 1] == attr) continue;
      const int tx = left + x;
      const int ty = top + y;
      if (tx >= columns || ty < 0 || ty >= rows) continue;
      if (corner_scrolls && tx == columns - 1 && ty == rows - 1) continue;
      if ((tx != x_ || ty != y_) && !fill_gap(out, cells, x, y, tx, ty)) move(out, tx, ty);
      if (attr != last_attr) {
        attr_pen = pen_for(attr);
        last_attr = attr;
      }
      attr_pen.line_drawing = can_.in_line_drawing[ch];
      if (const int erased = blank_glyph_[ch] ? blank_run(cells, x, y, left, columns, attr_pen) : 0;
          erased > 0) {
        if (!pen_known_ || attr_pen != pen_) set_pen(out, attr_pen);
        out += erase_string(erased);
        x_ = tx;
        x += erased - 1;
        continue;
      }
      if (!pen_known_ || attr_pen != pen_) set_pen(out, attr_pen);
      const std::string& glyph = can_.glyph[ch];
      if (glyph.size() == 1) {
        out.push_back(glyph.front());
      } else {
        out += glyph;
      }
      // Past the last column the terminal's cursor waits to wrap or sits
      // there, depending on the terminal: placed anew before the next cell.
      x_ = tx + 1 < columns ? tx + 1 : -1;
    }
  }
  std::copy(cells.begin(), cells.end(), shown_.begin());
  shown_valid_ = true;

  const bool on_screen = cursor_x >= 0 && cursor_x < screen_columns && cursor_y >= 0 &&
                         cursor_y < screen_rows && top + cursor_y >= 0 && top + cursor_y < rows;
  if (shape == CursorShape::hidden || !on_screen) {
    set_cursor(out, Cursor::hidden);
  } else {
    move(out, left + cursor_x, top + cursor_y);
    set_cursor(out, shape == CursorShape::block ? Cursor::block : Cursor::normal);
  }
}

void FrameWriter::notice(std::string& out, std::span<const std::string> lines, int columns,
                         int rows) {
  clear(out);
  const int top = std::max(0, (rows - static_cast<int>(lines.size())) / 2);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int width = std::min(static_cast<int>(lines[i].size()), columns);
    move(out, std::max(0, (columns - width) / 2), top + static_cast<int>(i));
    out.append(lines[i], 0, static_cast<std::size_t>(width));
    x_ = -1;
  }
  set_cursor(out, Cursor::hidden);
  shown_valid_ = false;
}

void FrameWriter::leave(std::string& out) {
  if (!pen_known_ || pen_ != Pen{}) {
    out += can_.normal;
    pen_ = Pen{};
    pen_known_ = true;
  }
  if (cursor_ != Cursor::normal && cursor_ != Cursor::unknown) set_cursor(out, Cursor::normal);
}

}  // namespace platform
