// From the PC's cells to the bytes that bring a terminal's picture up to
// date: only the cells that changed since the last frame, each colour and
// cursor change sent once, nothing that leaves the picture as it is. The
// bytes come from the terminal's description (terminfo strings); this file
// writes nothing itself. Internal to the terminal backend.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"

namespace platform {

// What the terminal description offers, and how each character byte is sent.
struct TerminalAbilities {
  // terminfo strings; empty when the terminal lacks them.
  std::string cursor_address;   // cup
  std::string column_address;   // hpa
  std::string clear_screen;     // clear
  std::string normal;           // sgr0: plain text, default colours, no line drawing
  std::string foreground;       // setaf
  std::string background;       // setab
  std::string bold;
  std::string reverse;          // rev
  std::string line_drawing_on;  // smacs
  std::string line_drawing_off; // rmacs
  std::string enable_line_drawing;  // enacs
  std::string cursor_hidden;    // civis
  std::string cursor_normal;    // cnorm
  std::string cursor_block;     // cvvis
  std::string bell;             // bel
  std::string erase_chars;      // ech: blanks n cells from the cursor, which stays
  std::string carriage_return;  // cr
  std::string cursor_down;      // cud1
  bool back_colour_erase = false;  // bce: erased cells take the background colour
  int colours = 0;
  bool auto_margin = false;     // am: writing the last column moves on
  bool eats_newline = false;    // xenl: ...but only at the next character
  // The bytes of each character byte's glyph, and whether they are sent in
  // the line-drawing set.
  std::array<std::string, 256> glyph;
  std::array<bool, 256> in_line_drawing{};
};

// The terminal's colour number for a PC colour 0-15: the PC has blue in
// bit 0 and red in bit 2, the terminal the other way round; bit 3 is bright.
int terminal_colour(int pc);

class FrameWriter {
 public:
  explicit FrameWriter(TerminalAbilities abilities);

  // Appends to out what brings the terminal (columns x rows) to the frame:
  // the 80 x 25 cells centred on it, the cursor at (x, y) from 0 in shape.
  // The first frame after forget() clears the terminal and sends every cell.
  // A terminal of 24 rows shows 24 of the 25: the row the program is not
  // using is left out (see hidden_row), and a mark at the end of the row
  // beside it says that one is hidden.
  void frame(std::string& out, std::span<const std::uint8_t, screen_image_bytes> cells,
             int cursor_x, int cursor_y, CursorShape shape, int columns, int rows);
  // On a terminal of 24 rows: the screen row (0 or 24) last left out.
  int hidden_row() const { return hidden_row_; }
  // Appends a clear screen and the lines of text centred on it, cursor hidden.
  void notice(std::string& out, std::span<const std::string> lines, int columns, int rows);
  // Appends what leaves the terminal as a shell expects it: plain text, the
  // cursor visible. The picture is still known.
  void leave(std::string& out);
  void bell(std::string& out) const { out += can_.bell; }
  // The terminal's picture, pen and cursor are unknown (a child wrote on it,
  // it was resized): the next frame starts from a cleared screen.
  void forget();

 private:
  struct Pen {
    int foreground = -1;  // terminal colour; -1 the terminal's default
    int background = -1;
    bool bold = false;
    bool reverse = false;
    bool line_drawing = false;
    friend bool operator==(const Pen&, const Pen&) = default;
  };
  // How many cells from x on row y one erase (ech) brings up to date, where
  // that costs fewer bytes than blanks; 0 where it does not.
  int blank_run(std::span<const std::uint8_t, screen_image_bytes> cells, int x, int y, int left,
                int columns, const Pen& pen);
  enum class Cursor { unknown, hidden, normal, block };

  // The cells from screen row 0 on terminal row top (negative: rows above
  // the terminal's are left out).
  void draw_cells(std::string& out, std::span<const std::uint8_t, screen_image_bytes> cells,
                  int cursor_x, int cursor_y, CursorShape shape, int columns, int rows, int top);
  // The row a frame on 24 rows leaves out: not the cursor's, not one that
  // changed since the last frame while the other did not; else as before.
  int choose_hidden_row(std::span<const std::uint8_t, screen_image_bytes> cells, int cursor_y,
                        bool cursor_shown) const;
  Pen pen_for(std::uint8_t attr) const;
  void set_pen(std::string& out, const Pen& pen);
  void move(std::string& out, int x, int y);
  // Instead of a move to (tx, ty), the cell (x, y) of the frame: sends the
  // unchanged cells before it again when that is shorter. False when not.
  bool fill_gap(std::string& out, std::span<const std::uint8_t, screen_image_bytes> cells,
                int x, int y, int tx, int ty);
  void set_cursor(std::string& out, Cursor cursor);
  void clear(std::string& out);

  TerminalAbilities can_;
  std::array<bool, 256> blank_glyph_{};  // the character byte is sent as a blank
  // The colour strings, each filled in at its first use: every pen change
  // would otherwise run the terminfo parameter machine again.
  const std::string& colour(bool foreground, int c);
  std::array<std::string, 16> foreground_;
  std::array<std::string, 16> background_;
  std::uint32_t foreground_filled_ = 0;  // bit c: foreground_[c] is filled in
  std::uint32_t background_filled_ = 0;
  // The erase of n cells (ech) and the move to column x (hpa), each filled
  // in at its first use: the cost of an erase is weighed at every changed
  // blank of a frame.
  const std::string& erase_string(int count);
  const std::string& column_string(int x);
  std::array<std::string, screen_columns + 1> erase_;  // by count
  std::vector<std::string> column_;                     // by column
  std::string uncached_;  // a number beyond the caches, filled in each time
  ScreenImage shown_{};
  bool shown_valid_ = false;
  int shown_columns_ = 0;  // the terminal size the picture was made for
  int shown_rows_ = 0;
  // At 24 rows: the screen row left out. The top one at first: the title
  // screen and the windows keep their prompts on the bottom row.
  int hidden_row_ = 0;
  Pen pen_;
  bool pen_known_ = false;
  int x_ = -1;  // the terminal's cursor, -1 when not known
  int y_ = -1;
  Cursor cursor_ = Cursor::unknown;
};

}  // namespace platform
