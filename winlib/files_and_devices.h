// Files, viewer and devices of the window library: file copy and directory
// scan, the text file viewer, record files, printer output, the tone and
// tune player and print page drawing. Statuses are those of the window
// manager's file routines: 0, -1 at the end of a file, or an error number.
#pragma once

#include <cstddef>
#include <cstdint>

namespace winlib {

// --- File copy and directory scan

// One entry of list_files' name table: an 8.3 name and its terminator.
inline constexpr std::size_t file_name_size = 13;

// 0 when the file exists; 1 when it did not (it is then created empty).
std::int16_t make_file(const char* path);
// Copies source to target (created or emptied) through the work image, at
// most 4000 bytes a piece. A status: 0, -1 when the source ended early, or
// an error number; a failed read or write deletes the target. A target that
// names the source itself is refused with EINVAL, both left as they are.
std::int16_t copy_file(const char* source, const char* target);
// Fills names with the short names of the files matching pattern, ordinary
// and read-only ones, in directory order: at most count entries, entry 0
// always. 0 when a file matched, 1 when none did (the table untouched).
std::int16_t list_files(char (*names)[file_name_size], std::int16_t count, const char* pattern);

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
