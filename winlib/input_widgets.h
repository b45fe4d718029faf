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

}  // namespace winlib
