// The line editor: one line edited in place with a movable cursor, insert
// and overwrite typing, and every key without an editing meaning handed back
// to the caller as its key code.
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>

#include "platform/machine/machine.h"
#include "winlib/input_widgets.h"
#include "winlib/mask_letters.h"

namespace winlib {

namespace {

constexpr int max_width = 79;
constexpr std::size_t text_size = 81;
// Cells 0 .. w, the one after the text included, as character-attribute pairs.
constexpr std::size_t row_size = 160;

using WorkText = std::array<char, text_size>;
using CellRow = std::array<std::uint8_t, row_size>;

std::size_t bounded_length(const char* text, std::size_t limit) {
  std::size_t n = 0;
  while (n < limit && text[n] != '\0') ++n;
  return n;
}

// Key groups that options can switch off; a key of a switched-off group is
// swallowed.
struct KeyGroups {
  bool ctrl = false, alt = false, function = false, tab = false, updown = false, esc = false,
       control_chars = false;

  explicit KeyGroups(const char* options) {
    for (const char* o = options; o != nullptr && *o != '\0'; ++o) {
      switch (*o) {
        case 'C': ctrl = true; break;
        case 'A': alt = true; break;
        case 'F': function = true; break;
        case 'T': tab = true; break;
        case 'U': updown = true; break;
        case 'E': esc = true; break;
        case 'P': control_chars = true; break;
        default: break;
      }
    }
  }

  bool swallows(std::uint16_t code, std::uint8_t shift_state) const {
    const auto ch = static_cast<std::uint8_t>(code & 0xFF);
    if (ctrl && (shift_state & platform::shift::ctrl) != 0) return true;
    if (alt && (shift_state & platform::shift::alt) != 0) return true;
    if (function && ((code >= platform::key::f(1) && code <= platform::key::f(10)) ||
                     (code >= platform::key::alt_f(1) && code <= platform::key::alt_f(10)))) {
      return true;
    }
    if (tab && (code == platform::key::tab || code == platform::key::shift_tab)) return true;
    if (updown && (code == platform::key::up || code == platform::key::down ||
                   code == platform::key::pgup || code == platform::key::pgdn)) {
      return true;
    }
    if (esc && code == platform::key::esc) return true;
    // Bell, tab, line feed, vertical tab, form feed.
    if (control_chars && ch >= 0x07 && ch <= 0x0C && ch != 0x08) return true;
    return false;
  }
};

enum class Action { exit, end, put, erase_left, erase, move, jump, ignore };

Action classify(std::uint16_t code) {
  namespace key = platform::key;
  switch (code) {
    case key::esc:
    case key::enter: return Action::end;
    case key::home:
    case key::end: return Action::jump;
    case key::left:
    case key::right: return Action::move;
    case key::ins: return Action::ignore;
    case key::del: return Action::erase;
    default: break;
  }
  const auto ch = static_cast<std::uint8_t>(code & 0xFF);
  if (ch == 0 || ch >= 0x80) return Action::exit;
  if (ch == 0x08) return Action::erase_left;
  if (ch == 0x09) return Action::exit;
  if (ch == 0x0D || ch == 0x1B) return Action::end;
  return Action::put;
}

// Prints text at (col, row) of the current text window in the text
// attribute, one character per cell. Bell, backspace, line feed and carriage
// return go straight into their cells, as the field shows them, instead of
// moving the cursor or scrolling the window under the dialogue.
void print_line(int col, int row, const char* text) {
  platform::Console& con = platform::console();
  for (int i = 0; text[i] != '\0'; ++i) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    con.move_cursor(col + i, row);
    if (c == 0x07 || c == 0x08 || c == 0x0A || c == 0x0D) {
      con.put_cell(con.cursor_column(), con.cursor_row(), c, con.attribute());
    } else {
      con.write_char(static_cast<char>(c));
    }
  }
}

// One line being edited: its work text (a cell past the last for the
// terminator), the mask its characters are judged by, and the cursor.
class Line {
 public:
  Line(WorkText& work, CellRow& cells, const char* text, const char* mask, int width, int col,
       int row)
      : line_(work.data()), cells_(cells), mask_(mask), width_(width), col_(col), row_(row) {
    std::memcpy(line_, text, std::strlen(text));
  }

  const char* text() const { return line_; }

  // Shows the cells 0 .. width (the one after the text included) in the
  // attribute and the cursor at its cell, in the insert or overwrite shape.
  void show(bool insert_on, std::uint8_t attribute) {
    platform::Console& con = platform::console();
    con.set_cursor_shape(insert_on ? 6 : 0, 7);
    for (int i = 0; i <= width_; ++i) {
      cells_[static_cast<std::size_t>(i) * 2] = static_cast<std::uint8_t>(line_[i]);
      cells_[static_cast<std::size_t>(i) * 2 + 1] = attribute;
    }
    const platform::Rect window = con.window();
    con.write_row(window.left + col_ - 1, window.top + row_ - 1,
                  std::span<const std::uint8_t>(cells_.data(),
                                                static_cast<std::size_t>(width_ + 1) * 2));
    con.move_cursor(col_ + cursor_, row_);
  }

  // A typed character, when the mask letter at the cursor takes it.
  void put(std::uint8_t ch, bool insert_on) {
    const auto taken = judge_by_mask(MaskTable::line, mask_[cursor_], ch, cursor_);
    if (!taken) return;
    if (insert_on) {
      // Cells cursor .. w - 2 move one right; the last cell's character is lost.
      std::memmove(line_ + cursor_ + 1, line_ + cursor_,
                   static_cast<std::size_t>(width_ - 1 - cursor_));
    }
    // A key such as Ctrl+M can move the cursor past the text's end without
    // lengthening it; the cells passed over become spaces, as Right makes
    // them, or the text would end before this character and the edit would
    // drop it.
    for (int i = cursor_ - 1; i >= 0 && line_[i] == '\0'; --i) line_[i] = ' ';
    line_[cursor_] = static_cast<char>(*taken);
    step(1);
  }

  // Backspace: the character before the cursor goes (at the first cell, the
  // one under it).
  void erase_left() {
    if (cursor_ == 0) {
      std::memmove(line_, line_ + 1, static_cast<std::size_t>(width_));
    } else {
      std::memmove(line_ + cursor_ - 1, line_ + cursor_,
                   static_cast<std::size_t>(width_ - cursor_ + 1));
      step(-1);
    }
    line_[width_] = '\0';
  }

  // Del: the character under the cursor goes.
  void erase() {
    std::memmove(line_ + cursor_, line_ + cursor_ + 1, static_cast<std::size_t>(width_ - cursor_));
    line_[width_] = '\0';
  }

  void left() { step(-1); }
  // Right past the text's end lengthens it by a space.
  void right() {
    if (line_[cursor_] == '\0') line_[cursor_] = ' ';
    step(1);
  }
  void home() { cursor_ = 0; }
  void end() { place(static_cast<int>(std::strlen(line_))); }
  // Ctrl+M and the like: only the cursor moves.
  void skip() { step(1); }

 private:
  void step(int by) { place(cursor_ + by); }
  // The cursor stays on the cells 0 .. width - 1.
  void place(int cell) { cursor_ = cell < 0 ? 0 : (cell > width_ - 1 ? width_ - 1 : cell); }

  char* line_;
  CellRow& cells_;
  const char* mask_;
  int width_;
  int col_;
  int row_;
  int cursor_ = 0;
};

}  // namespace

// A mask of no letter or of more than 79, or a text longer than the mask,
// is refused with 1 before anything is drawn, as when no buffer is had.
std::int16_t edit_line(char* text, const char* mask, std::int16_t col, std::int16_t row,
                       const char* options) {
  if (text == nullptr || mask == nullptr) return 1;
  const std::size_t width = bounded_length(mask, max_width + 1);
  if (width == 0 || width > max_width || bounded_length(text, width + 1) > width) return 1;

  std::unique_ptr<WorkText> work(new (std::nothrow) WorkText{});
  if (!work) return 1;
  std::unique_ptr<CellRow> cells(new (std::nothrow) CellRow{});
  if (!cells) return 1;

  platform::Keyboard& keyboard = platform::keyboard();
  const std::uint8_t attr = platform::console().attribute();
  const KeyGroups groups(options);
  Line line(*work, *cells, text, mask, static_cast<int>(width), col, row);

  // Every way out gives the normal cursor back.
  struct NormalCursor {
    ~NormalCursor() { platform::console().set_cursor_shape(6, 7); }
  } normal_cursor;

  for (;;) {
    line.show((keyboard.shift_state() & platform::shift::insert) != 0, attr);
    const std::uint16_t code = keyboard.read_key();
    Action action = classify(code);
    const std::uint8_t shift_state = keyboard.shift_state();
    if (groups.swallows(code, shift_state)) action = Action::ignore;

    switch (action) {
      case Action::exit:
        std::memcpy(text, line.text(), std::strlen(line.text()) + 1);
        print_line(col, row, text);
        return static_cast<std::int16_t>(code);
      case Action::end:
        if (code == platform::key::esc) {
          print_line(col, row, text);
          return static_cast<std::int16_t>(platform::key::esc);
        }
        if (code == platform::key::enter) {
          std::memcpy(text, line.text(), std::strlen(line.text()) + 1);
          return 0;
        }
        line.skip();
        break;
      case Action::put:
        line.put(static_cast<std::uint8_t>(code & 0xFF),
                 (shift_state & platform::shift::insert) != 0);
        break;
      case Action::erase_left: line.erase_left(); break;
      case Action::erase: line.erase(); break;
      case Action::move:
        if (code == platform::key::left) {
          line.left();
        } else {
          line.right();
        }
        break;
      case Action::jump:
        if (code == platform::key::home) {
          line.home();
        } else {
          line.end();
        }
        break;
      case Action::ignore: break;
    }
  }
}

}  // namespace winlib
