// Files, viewer and devices of the window library: file copy and directory
// scan, the text file viewer, record files, printer output, the tone and
// tune player and print page drawing. Statuses are those of the window
// manager's file routines: 0, -1 at the end of a file, or an error number.
#pragma once

#include <cstdint>

namespace winlib {

// --- File copy and directory scan

// --- Text file viewer

// Pages through a text file inside the current window (text in columns 3 to
// W - 2, rows 2 to H - 1) with PgUp and PgDn; wrap 1 continues long lines on
// the next row, 0 cuts them. Returns 0 after Esc, or the error number of a
// block that could not be read (at any page, without waiting for a key).
std::int16_t view_text_file(const char* name, std::int16_t wrap);

// --- Record files

// --- Print page drawing

// --- Printer output

// --- Tone and tune player

}  // namespace winlib
