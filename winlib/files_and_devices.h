// Files, viewer and devices of the window library: file copy and directory
// scan, the text file viewer, record files, printer output, the tone and
// tune player and print page drawing. Statuses are those of the window
// manager's file routines: 0, -1 at the end of a file, or an error number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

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
// A long copy sees the ending signals between its pieces, and a Ctrl+C
// typed while it works stops it with EINTR (the target deleted).
std::int16_t copy_file(const char* source, const char* target);
// Fills names with the short names of the files matching pattern, ordinary
// and read-only ones, in directory order: at most count entries, entry 0
// always. 0 when a file matched, 1 when none did (the table untouched).
std::int16_t list_files(char (*names)[file_name_size], std::int16_t count, const char* pattern);

// --- Text file viewer

// Pages through a text file inside the current window (text in columns 3 to
// W - 2, rows 2 to H - 1) with PgUp and PgDn, Home for the first page and
// End for the last; wrap 1 continues long lines on the next row, 0 cuts
// them. Returns 0 after Esc, or the error number of a block that could not
// be read (at any page, without waiting for a key).
std::int16_t view_text_file(const char* name, std::int16_t wrap);
// The viewer's keys as its callers show them on the bottom frame row of a
// full-screen window, centred at view_keys_column.
inline constexpr const char* view_keys_hint = " PgUp/PgDn/Home/End ESC ";
inline constexpr std::int16_t view_keys_column = (80 - 24) / 2;

// --- Record files
//
// A page record file holds print pages one after another, record n (from 0)
// at byte n x 4880, each an exact copy of the print page, with no header.
// Every file is opened for update, so it must exist and be writable, also
// to be read; nothing is ever created. The record number is signed 16-bit.

// Reads record n of the file into the print page. 0, -1 when the record
// lies wholly or partly past the end (the bytes that were there are in the
// page, the rest of it is as it was), or an error number.
std::int16_t read_page_record(std::int16_t n, const char* path);
// Writes the print page as record n of the file, extending it when n lies
// past its end. 0 or an error number.
std::int16_t write_page_record(std::int16_t n, const char* path);
// Reads count bytes of source at source_offset into buffer (which must hold
// them) and writes them into target at target_offset; source and target
// may be the same file. 0, -1 when the source ends first (nothing written),
// or an error number.
std::int16_t copy_file_block(void* buffer, const char* source, std::int32_t source_offset,
                             const char* target, std::int32_t target_offset,
                             std::uint16_t count);

// --- Print page drawing
//
// The print page: 60 lines of 80 characters (column x, line y from 1 at byte
// (y - 1) x 80 + (x - 1)) and a NUL at byte 4800. These routines write
// characters only. Cells outside columns 1-80 and lines 1-60 are left
// alone: nothing is written outside the page and its NUL stays.

// A box with corners (x1, y1) and (x2, y2), its inside cleared to spaces.
// Styles: 0 all NUL, 1 single, 2 double, 3 double sides with single top and
// bottom, 4 single sides with double top and bottom, 5 every frame cell ch.
// Where corners meet (a box one column wide) the right and bottom corners
// win. Another style draws nothing. Returns 0.
std::int16_t draw_page_box(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                           std::int16_t style, std::int16_t ch);
// printf-style text from (x, y) on, at most 99 characters; text longer than
// the rest of the line goes on at column 1 of the next line, and stops at
// the end of line 60. A start outside the page writes nothing. Returns 0;
// 1 when the window system is not started (there is no page).
std::int16_t print_page_at(std::int16_t x, std::int16_t y, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// One character at (x, y). Returns 0.
std::int16_t put_page_char(std::int16_t x, std::int16_t y, std::int16_t ch);
// first at (x1, y), middle on columns x1 + 1 ... x2 - 1, last at (x2, y),
// in that order (x1 = x2 leaves only last). Returns 0.
std::int16_t draw_page_horizontal_line(std::int16_t first, std::int16_t middle, std::int16_t last,
                                       std::int16_t x1, std::int16_t x2, std::int16_t y);
// first at (x, y1), middle on lines y1 + 1 ... y2 - 1, last at (x, y2).
// Returns 0.
std::int16_t draw_page_vertical_line(std::int16_t first, std::int16_t middle, std::int16_t last,
                                     std::int16_t x, std::int16_t y1, std::int16_t y2);
// The size of the print page as save_print_page writes it and
// restore_print_page reads it: 60 lines of 80 characters and 80 bytes more.
inline constexpr std::size_t print_page_bytes = 4880;
// Copies the print page into the first 4880 bytes of buffer, which holds at
// least that many (a char[5000], a block from malloc); returns buffer.
char* save_print_page(char* buffer);
// Copies the first 4880 bytes of buffer into the print page.
void restore_print_page(const char* buffer);
// The same for a buffer of known size (a std::array, a std::vector): one
// smaller than 4880 bytes is not written or read; save_print_page then
// returns null.
char* save_print_page(std::span<char> buffer);
void restore_print_page(std::span<const char> buffer);

// --- Printer output
//
// Output to the printer chosen at init_window, one character at a time
// through the BIOS printer service. Status bits: 0x01 time-out, 0x08 I/O
// error, 0x10 selected, 0x20 out of paper, 0x40 acknowledge, 0x80 not busy.
// A printer that stays busy, or does not take a character, for 10,000,000
// polls times out (about ten seconds on a device; the wait sleeps).

// Sends the low byte of ch. 0 when the printer took it; 3 (also in io_error)
// when the poll limit was reached; otherwise the status byte that reported
// time-out, I/O error or out of paper. Characters sent this way form one
// print job until a page is sent or the window system stops.
std::int16_t send_printer_char(std::int16_t ch);
// Sends the print page as one job: a carriage return, then each line of 80
// characters up to the first NUL with line feed + carriage return between
// lines, then line feed + carriage return; no form feed. A key pressed
// meanwhile is read between characters: Esc (0x011B) ends the page after
// the character being sent and is returned; other keys are dropped.
// 0 when the page was sent, or the non-zero result of send_printer_char
// that stopped it.
std::int16_t send_print_page();

// --- Tone and tune player
//
// Notes and broken chords on the speaker. A note value is 1 (whole), 2, 4
// (quarter), 8, 16, 32 or 64; the tempo is the length of a quarter note in
// milliseconds (0 at program start). Frequencies are whole hertz; a tone
// below 20 Hz or above 20 kHz sounds as silence. Lengths never wrap and are
// never negative (a negative tempo gives silence of no length). The speaker
// is off when each routine returns.

// Sets the tempo; returns ms.
std::int16_t set_tempo(std::int16_t ms);
// A note at 55 x 2^(octave - 1) x 2^((semitone - 1) / 12) Hz (octave 0: a
// rest) lasting 4, 2, 1, 1/2 ... 1/16 tempo for the values 1, 2, 4, 8 ... 64
// and no time for any other value. Returns 0.
std::int16_t play_note(std::int16_t octave, std::int16_t semitone, std::int16_t value);
// A broken chord on the root 110 x 2^((root - 1) / 12) Hz: the root, then
// 3, 2.5 and 4 times it for "M", 3 x 2^(-2/12), 2.5 and 4 for "7", and 3,
// 2.5 x 2^(-1/12) and 4 for "m" (only type's first character counts; any
// other sounds as "M"). Each tone lasts 1, 1/2, 1/4 or 1/8 tempo for the
// values 1, 2, 4, 8, so the chord lasts as a note of that value; another
// value plays no time, as play_note does. Returns 0.
std::int16_t play_chord(std::int16_t root, std::int16_t value, const char* type);
// Plays a tune file: a 16-bit tempo, then 9-byte records (little-endian):
// kind 0 with octave, semitone, value (play_note), or another kind with
// root, value and a 3-byte type (play_chord). tempo 0 takes the file's.
// A key pressed stops the tune after the record playing and is consumed.
// 0 at the end of the file; the key's code; -1 when the file is empty or
// ends inside a record; otherwise an error number.
std::int16_t play_tune_file(std::int16_t tempo, const char* path);

}  // namespace winlib
