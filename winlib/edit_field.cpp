#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "platform/machine/machine.h"
#include "winlib/input_widgets.h"
#include "winlib/mask_letters.h"

namespace winlib {

namespace {

constexpr int max_width = 80;
// One entry per cell and one after the last cell, where a full field records
// its terminator.
constexpr std::size_t entry_count = max_width + 1;

constexpr std::uint8_t backspace_char = 0x08;
constexpr std::uint8_t enter_char = 0x0D;
constexpr std::uint8_t esc_char = 0x1B;

using Entries = std::array<std::uint16_t, entry_count>;
using ResultText = std::array<char, entry_count>;

// The length of text, looking at no more than limit characters.
std::size_t bounded_length(const char* text, std::size_t limit) {
  std::size_t n = 0;
  while (n < limit && text[n] != '\0') ++n;
  return n;
}

// Prints text at (col, row) of the current text window in the text attribute.
void print_text(int col, int row, const char* text) {
  platform::Console& con = platform::console();
  con.move_cursor(col, row);
  con.write_text(text);
}

// One field being edited: its cells, their entries and the insertion point.
class Field {
 public:
  Field(Entries& entries, const char* field_template, const char* mask, int width, int col,
        int row)
      : entries_(entries), template_(field_template), mask_(mask), width_(width), col_(col),
        row_(row) {
    for (int i = 0; i < width_; ++i) {
      if (!editable(i)) has_literals_ = true;
    }
  }

  bool editable(int i) const { return i >= 0 && i < width_ && mask_[i] != ' '; }
  bool has_literals() const { return has_literals_; }

  int first_editable() const {
    int i = 0;
    while (i < width_ && !editable(i)) ++i;
    return i;  // width_ when the field has no editable cell
  }
  int last_editable() const {
    int i = width_ - 1;
    while (i >= 0 && !editable(i)) --i;
    return i;  // -1 when the field has no editable cell
  }
  // Full when no editable cell is left at or after the insertion point.
  bool full() const {
    for (int i = point_; i < width_; ++i) {
      if (editable(i)) return false;
    }
    return true;
  }

  // The field starts from the caller's value; the insertion point goes just
  // after its last character and stays there even on a literal cell.
  void load(const char* value, int length) {
    for (int i = 0; i < length; ++i) entries_[i] = static_cast<std::uint8_t>(value[i]);
    point_ = length;
  }
  void start_empty() { point_ = first_editable(); }

  // The cell the cursor stands on and keys are judged by: the insertion point,
  // or the last editable cell of a full field. -1 when there is no such cell.
  int working_cell() const { return full() ? last_editable() : point_; }

  void place_cursor() const {
    const int cell = working_cell();
    platform::console().move_cursor(col_ + (cell >= 0 ? cell : width_ - 1), row_);
  }

  // Blanks the whole field and empties every entry, then shows the template
  // again when it has literal cells.
  void clear() {
    for (int i = 0; i < width_; ++i) show_cell(i, 0);
    entries_.fill(0);
    if (has_literals_) print_text(col_, row_, template_);
    point_ = first_editable();
  }

  void put(std::uint8_t c) {
    const int cell = working_cell();
    if (cell < 0) return;
    store(cell, c);
    if (cell == point_) {
      ++point_;
      while (point_ < width_ && !editable(point_)) ++point_;
    }
  }

  // Erases the cell at the insertion point (when it lies inside the field)
  // and the editable cell before it, which becomes the insertion point.
  void backspace() {
    if (point_ >= 0 && point_ < width_) store(point_, 0);
    int previous = point_ - 1;
    while (previous >= 0 && !editable(previous)) --previous;
    if (previous >= 0) {
      point_ = previous;
    } else {
      // Nothing editable before: stay on (or turn forward to) the first
      // editable cell.
      point_ = first_editable();
    }
    if (editable(point_)) store(point_, 0);
  }

  // Records Enter or Esc in the terminator cell: the insertion point's cell,
  // or the entry after the last cell when the field is full.
  int finish(std::uint8_t c) {
    const int cell = full() ? width_ : point_;
    entries_[static_cast<std::size_t>(cell)] = c;
    return cell;
  }

  // The typed text up to the first Enter or Esc entry. Returns that entry.
  std::uint16_t collect(ResultText& out, bool strip_literals) const {
    std::size_t length = 0;
    int i = 0;
    for (; i < width_; ++i) {
      const std::uint16_t e = entries_[static_cast<std::size_t>(i)];
      if (e == enter_char || e == esc_char) break;
      if (!editable(i)) {
        if (!strip_literals) out[length++] = template_[i];
      } else if (e >= 0x20 && e <= 0x7E) {
        out[length++] = static_cast<char>(e);
      }
    }
    out[length] = '\0';
    return entries_[static_cast<std::size_t>(i)];
  }

 private:
  void store(int cell, std::uint8_t c) {
    entries_[static_cast<std::size_t>(cell)] = c;
    show_cell(cell, c);
  }

  // Writes one character into a cell at the cursor. Bell, backspace, line
  // feed and carriage return would move the console's cursor (or scroll the
  // window) instead of showing, so those go straight into the cell.
  void show_cell(int cell, std::uint8_t c) const {
    platform::Console& con = platform::console();
    const platform::Rect w = con.window();
    const int x = w.left + col_ + cell - 1;
    const int y = w.top + row_ - 1;
    if (x < w.left || x > w.right || y < w.top || y > w.bottom) return;
    if (c == 0x07 || c == 0x08 || c == 0x0A || c == 0x0D) {
      con.put_cell(x, y, c, con.attribute());
      return;
    }
    con.move_cursor(col_ + cell, row_);
    con.write_char(static_cast<char>(c));
  }

  Entries& entries_;
  const char* template_;
  const char* mask_;
  int width_;
  int col_;
  int row_;
  bool has_literals_ = false;
  int point_ = 0;
};

}  // namespace

// A template that is empty or longer than 80 characters, or a mask shorter
// than the template, cannot be edited: the call returns 1 as when no work
// buffer is available, shows nothing and leaves value unchanged, without
// reading past either string.
std::int16_t edit_field(char* value, const char* field_template, const char* mask,
                        std::int16_t col, std::int16_t row, std::int16_t strip_literals,
                        std::int16_t show_value) {
  if (value == nullptr || field_template == nullptr || mask == nullptr) return 1;
  const std::size_t width = bounded_length(field_template, max_width + 1);
  if (width == 0 || width > max_width || bounded_length(mask, width) < width) return 1;

  std::unique_ptr<Entries> entries(new (std::nothrow) Entries{});
  if (!entries) return 1;
  std::unique_ptr<ResultText> result(new (std::nothrow) ResultText{});
  if (!result) return 1;

  Field field(*entries, field_template, mask, static_cast<int>(width), col, row);
  // A value longer than the field is neither shown nor loaded, and is not
  // printed again at the end either: it would run past the field.
  const std::size_t value_length = bounded_length(value, width + 1);
  const bool value_fits = value_length <= width;
  if (show_value == 1 && value_fits) {
    print_text(col, row, value);
    field.load(value, static_cast<int>(value_length));
  } else {
    if (field.has_literals()) print_text(col, row, field_template);
    field.start_empty();
  }

  platform::Keyboard& keyboard = platform::keyboard();
  bool first_key = true;
  int terminator = 0;
  for (;;) {
    field.place_cursor();
    const auto c = static_cast<std::uint8_t>(keyboard.read_key() & 0xFF);
    // Any first key but Enter or Backspace starts a new value, even one that
    // the mask then refuses.
    if (first_key && c != enter_char && c != backspace_char) field.clear();
    first_key = false;

    // A field without editable cells judges by no letter: only Enter and Esc
    // do anything there. Under a letter that takes every key, Esc is stored
    // like any other character and cancels only when the result is gathered.
    const int cell = field.working_cell();
    const char letter = cell >= 0 ? mask[cell] : ' ';
    if (c == enter_char || (c == esc_char && listed_mask_letter(MaskTable::field, letter))) {
      terminator = field.finish(c);
      break;
    }
    if (c == backspace_char) {
      field.backspace();
      continue;
    }
    if (const auto taken = judge_by_mask(MaskTable::field, letter, c, cell)) field.put(*taken);
  }

  if (terminator == 0 && (*entries)[0] == enter_char) {
    // Nothing typed: the value stays and is shown again.
    if (value_fits) print_text(col, row, value);
    return 0;
  }
  if (field.collect(*result, strip_literals == 1) == esc_char) return 27;
  const std::size_t length = std::strlen(result->data());
  if (length > 0) std::memcpy(value, result->data(), length + 1);
  return 0;
}

}  // namespace winlib
