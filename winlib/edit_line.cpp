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

  platform::Console& con = platform::console();
  platform::Keyboard& keyboard = platform::keyboard();
  const platform::Rect window = con.window();
  const std::uint8_t attr = con.attribute();
  const KeyGroups groups(options);
  const int w = static_cast<int>(width);
  char* line = work->data();
  std::memcpy(line, text, std::strlen(text));
  int cursor = 0;

  // Every way out gives the normal cursor back.
  struct NormalCursor {
    ~NormalCursor() { platform::console().set_cursor_shape(6, 7); }
  } normal_cursor;

  for (;;) {
    const bool insert_on = (keyboard.shift_state() & platform::shift::insert) != 0;
    if (insert_on) {
      con.set_cursor_shape(6, 7);
    } else {
      con.set_cursor_shape(0, 7);
    }
    for (int i = 0; i <= w; ++i) {
      (*cells)[static_cast<std::size_t>(i) * 2] = static_cast<std::uint8_t>(line[i]);
      (*cells)[static_cast<std::size_t>(i) * 2 + 1] = attr;
    }
    con.write_row(window.left + col - 1, window.top + row - 1,
                  std::span<const std::uint8_t>(cells->data(), static_cast<std::size_t>(w + 1) * 2));
    con.move_cursor(col + cursor, row);

    const std::uint16_t code = keyboard.read_key();
    Action action = classify(code);
    const std::uint8_t shift_state = keyboard.shift_state();
    if (groups.swallows(code, shift_state)) action = Action::ignore;
    const auto ch = static_cast<std::uint8_t>(code & 0xFF);

    switch (action) {
      case Action::exit:
        std::memcpy(text, line, std::strlen(line) + 1);
        print_line(col, row, text);
        return static_cast<std::int16_t>(code);
      case Action::end:
        if (code == platform::key::esc) {
          print_line(col, row, text);
          return static_cast<std::int16_t>(platform::key::esc);
        }
        if (code == platform::key::enter) {
          std::memcpy(text, line, std::strlen(line) + 1);
          return 0;
        }
        ++cursor;  // Ctrl+M and the like: only the cursor moves
        break;
      case Action::put: {
        const auto taken = judge_by_mask(MaskTable::line, mask[cursor], ch, cursor);
        if (!taken) break;
        if ((shift_state & platform::shift::insert) != 0) {
          // Cells cursor .. w - 2 move one right; the last cell's character is lost.
          std::memmove(line + cursor + 1, line + cursor, static_cast<std::size_t>(w - 1 - cursor));
        }
        // A key such as Ctrl+M can move the cursor past the text's end
        // without lengthening it; the cells passed over become spaces, as
        // Right makes them, or the text would end before this character
        // and the edit would drop it.
        for (int i = cursor - 1; i >= 0 && line[i] == '\0'; --i) line[i] = ' ';
        line[cursor] = static_cast<char>(*taken);
        ++cursor;
        break;
      }
      case Action::erase_left:
        if (cursor == 0) {
          std::memmove(line, line + 1, static_cast<std::size_t>(w));
        } else {
          std::memmove(line + cursor - 1, line + cursor, static_cast<std::size_t>(w - cursor + 1));
          --cursor;
        }
        line[w] = '\0';
        break;
      case Action::erase:
        std::memmove(line + cursor, line + cursor + 1, static_cast<std::size_t>(w - cursor));
        line[w] = '\0';
        break;
      case Action::move:
        if (code == platform::key::left) {
          --cursor;
        } else {
          if (line[cursor] == '\0') line[cursor] = ' ';
          ++cursor;
        }
        break;
      case Action::jump:
        cursor = code == platform::key::home ? 0 : static_cast<int>(std::strlen(line));
        break;
      case Action::ignore:
        break;
    }
    if (cursor < 0) cursor = 0;
    if (cursor > w - 1) cursor = w - 1;
  }
}

}  // namespace winlib
