// Input widgets of the window library: fields edited from the keyboard inside
// the current text window.
#pragma once

#include <cstdint>

namespace winlib {

// Edits one masked field at (col, row) of the current text window. Returns 0
// (Enter), 27 (Esc) or 1 (no work buffer).
std::int16_t edit_field(char* value, const char* field_template, const char* mask,
                        std::int16_t col, std::int16_t row, std::int16_t strip_literals,
                        std::int16_t show_value);
// Number fields of width 1-5 (16-bit) and 1-10 (32-bit): 0 stored, 2 out of
// range, 27 Esc, 1 no memory.
std::int16_t input_int(std::int16_t* value, std::int16_t width, std::int16_t col,
                       std::int16_t row);
std::int16_t input_long(std::int32_t* value, std::int16_t width, std::int16_t col,
                        std::int16_t row);
// Three two-digit numbers typed as nn/nn/nn: 0 done, 27 Esc, 1 no memory.
std::int16_t input_date(std::int16_t* date, std::int16_t col, std::int16_t row);

// Edits a line of text (buffer of mask length + 1 bytes) at (col, row) of the
// current text window; one mask letter per cell, 1 to 79 cells. options
// switches key groups off: "C" Ctrl, "A" Alt, "F" function keys, "T" Tab and
// Shift+Tab, "U" Up/Down/PgUp/PgDn, "E" Esc, "P" control characters.
// Returns 0 (Enter), 0x011B (Esc, text unchanged), 1 (no work buffer, a mask
// of 0 or more than 79 letters, or a text longer than the mask), or the key
// code of the exit key that ended the edit.
std::int16_t edit_line(char* text, const char* mask, std::int16_t col, std::int16_t row,
                       const char* options);
// Asks a one-character question at (col, row) with a default answer; "T",
// "t", "F", "f" make it true/false, anything else yes/no. Waits for Enter and
// returns 1 for a final "Y", "y", "T" or "t", else 0.
std::int16_t ask_yes_no(std::int16_t col, std::int16_t row, const char* default_answer);

}  // namespace winlib
