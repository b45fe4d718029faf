// The PC text screen: 80 x 25 cells of code page 437 character and attribute,
// a text window, a text attribute and a cursor, with the console rules of DOS
// text output. The cells live here; a Display only shows them to a person.
//
// The face of the console floor: with the screen come the keyboard (key
// codes, key sources, key scripts) and the headless display.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/console/keyboard.h"

namespace platform {

inline constexpr int screen_columns = 80;
inline constexpr int screen_rows = 25;
inline constexpr std::size_t screen_image_bytes = 4000;

using ScreenImage = std::array<std::uint8_t, screen_image_bytes>;

// Absolute screen rectangle, columns and rows counted from 1.
struct Rect {
  int left = 1;
  int top = 1;
  int right = screen_columns;
  int bottom = screen_rows;
  friend bool operator==(const Rect&, const Rect&) = default;
};

enum class CursorShape { underline, block, hidden };

// Where the cells go to be seen. present() is called only when the program
// waits (for a key, a timed wait, a child program, the end).
class Display {
 public:
  virtual ~Display() = default;
  // cells: character and attribute per cell, row by row. cursor_x/y from 0.
  virtual void present(std::span<const std::uint8_t, screen_image_bytes> cells, int cursor_x,
                       int cursor_y, CursorShape shape) = 0;
  virtual void bell() {}
};

class Console {
 public:
  Console();

  // Sets where the cells are shown; nullptr shows them nowhere (headless).
  void attach(Display* display) { display_ = display; }

  // Whole-screen capture and write-back of a 4000-byte screen image.
  void capture(std::span<std::uint8_t, screen_image_bytes> image) const;
  void restore(std::span<const std::uint8_t, screen_image_bytes> image);

  // Text window: absolute rectangle to which cursor positions and text output
  // are relative. A rectangle off the screen or inside out is ignored.
  void set_window(Rect r);
  Rect window() const { return window_; }
  void set_attribute(std::uint8_t attr) { attribute_ = attr; }
  std::uint8_t attribute() const { return attribute_; }
  // DOS's own output (the command interpreter's) goes as the BIOS writes
  // it: over the whole screen in light grey on black, whatever text window
  // and colour the program set, from wherever the cursor is. end_dos_output
  // gives the program its window and colour back; the cursor stays where
  // the output left it, as the BIOS cursor does.
  struct OutputState {
    Rect window;
    std::uint8_t attribute;
  };
  OutputState begin_dos_output();
  void end_dos_output(OutputState before);

  // Cursor relative to the text window, (1,1) its top-left cell. A position
  // outside the window is ignored, as the PC console does.
  void move_cursor(int x, int y);
  int cursor_x() const { return cursor_x_ - window_.left + 1; }
  int cursor_y() const { return cursor_y_ - window_.top + 1; }
  // Absolute cursor position, from 1.
  int cursor_column() const { return cursor_x_; }
  int cursor_row() const { return cursor_y_; }

  // Text output at the cursor in the text attribute: wraps at the window's
  // right edge, scrolls the window up past its bottom row, CR to the first
  // column, LF one row down, backspace one column left, bell sounds.
  void write_text(std::string_view text);
  void write_char(char c);

  // One row of cells (character, attribute pairs) from absolute (x, y);
  // cells past the right edge are dropped.
  void write_row(int x, int y, std::span<const std::uint8_t> cells);
  // One cell at absolute (x, y); outside the screen it is skipped.
  void put_cell(int x, int y, std::uint8_t ch, std::uint8_t attr);
  std::uint8_t char_at(int x, int y) const;
  std::uint8_t attr_at(int x, int y) const;

  // CLS: blanks the whole screen in light grey on black, cursor to the top-left.
  void clear_screen();

  // BIOS cursor shape by scan lines: 6-7 underline, 0-7 block, start 16+ hidden.
  void set_cursor_shape(int start_line, int end_line);
  CursorShape cursor_shape() const { return shape_; }

  // Shows the cells on the display if anything changed since the last time.
  void flush();
  // Shows the cells on the display now, changed or not (after a child program
  // or a resize wrote over the terminal).
  void repaint();

  // The screen as text: 25 lines of the characters as UTF-8 glyphs, then 25
  // lines of attributes as two hex digits per cell.
  std::string dump() const;
  // The same appended to out.
  void append_dump(std::string& out) const;
  // The characters of row y (from 1) as UTF-8, trailing blanks kept.
  std::string row_text(int y) const;

 private:
  void scroll_window_up();
  void advance_line();

  ScreenImage cells_{};
  Rect window_{};
  std::uint8_t attribute_ = 0x07;
  int cursor_x_ = 1;  // absolute, from 1
  int cursor_y_ = 1;
  CursorShape shape_ = CursorShape::underline;
  Display* display_ = nullptr;
  bool dirty_ = true;
};

}  // namespace platform

// Built on the Console above.
#include "platform/console/headless_display.h"
