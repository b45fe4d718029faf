// Window manager of the window library: start-up and shutdown with the swap
// files WIN.DAT, MENUTEMP.DAT and SCREEN.DAT, block transfers and the I/O
// error rule, framed windows with shadows stacked over their WIN.DAT slots,
// and text output inside the current window.
#pragma once

#include <cstdint>
#include <cstdio>

namespace winlib {

// Starts the window system: buffers, swap files placed by swap_drive (a
// caller's buffer with room for one more character; it is upper-cased and may
// get ":" appended). Returns 0, or ends the program with status 1 after a message.
std::int16_t init_window(std::int16_t window_slots, std::int16_t page_count,
                         std::int16_t screen_slots, char* swap_drive, std::int16_t printer);
// Deletes the swap files and releases the buffers. Returns 0.
std::int16_t end_window();

// Block transfers on an existing file: 0, -1 at the end of the file, or an
// error number. A read opens the file for reading only and takes a 64-bit
// offset, so that the viewer reaches every byte of a file past 2 GiB; a
// write needs a writable file.
std::int16_t read_file_block(void* buffer, const char* path, std::uint16_t size,
                             std::int64_t offset);
std::int16_t write_file_block(const void* buffer, const char* path, std::uint16_t size,
                              std::int32_t offset);
// The I/O error rule after a failed file request: 1 when file reached its end.
std::int16_t note_io_error(std::FILE* file);
// The library's last error: 0, -1 (end of file) or an error number.
std::int16_t io_error();
// Fills the 60 x 80 print page with spaces and ends it with a NUL. Returns 0.
std::int16_t clear_print_page();
// DOS calls a critical-error handler in the middle of a failing disk request;
// on this platform device errors surface as the request's errno, so there is
// nothing to install and this does nothing.
void critical_error_handler();

std::int16_t draw_window(std::int16_t left, std::int16_t top, std::int16_t right,
                         std::int16_t bottom, std::int16_t frame_style, std::int16_t shadow_kind,
                         std::int16_t foreground, std::int16_t background,
                         std::int16_t shadow_position, std::int16_t shadow_foreground,
                         std::int16_t shadow_background, std::int16_t frame_char,
                         std::int16_t fill_char);
std::int16_t open_window(std::int16_t number, std::int16_t left, std::int16_t top,
                         std::int16_t right, std::int16_t bottom, std::int16_t frame_style,
                         std::int16_t shadow_kind, std::int16_t foreground,
                         std::int16_t background, std::int16_t shadow_position,
                         std::int16_t shadow_foreground, std::int16_t shadow_background,
                         std::int16_t frame_char, std::int16_t fill_char);
std::int16_t close_window(std::int16_t number);
std::int16_t remove_window(std::int16_t number);
std::int16_t read_window_slot(std::int16_t n);
std::int16_t write_window_slot(std::int16_t n);
// The number of the current window.
std::int16_t current_window();

// Formatted text at (x, y) of the current text window (at most 3999 characters).
std::int16_t print_at(std::int16_t x, std::int16_t y, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
std::int16_t draw_vertical_line(std::int16_t first, std::int16_t middle, std::int16_t last,
                                std::int16_t x, std::int16_t y1, std::int16_t y2);
std::int16_t draw_horizontal_line(std::int16_t first, std::int16_t middle, std::int16_t last,
                                  std::int16_t x1, std::int16_t x2, std::int16_t y);
std::int16_t fill_window(std::int16_t ch);
// Lays screen n of a screen file over the current text window; blank and NUL
// characters of the file are transparent. Returns a status.
std::int16_t show_screen_file(std::int16_t n, const char* path);
std::int16_t move_cursor(std::int16_t x, std::int16_t y);

// Whole-screen snapshots with the window state: in SCREEN.DAT slot n (a
// status; a failed restore leaves the screen alone; restore_screen also sets
// the text window and attribute of the restored current window), or in
// memory (restore_screen_mem leaves text window, attribute and
// current_window as they are).
std::int16_t save_screen(std::int16_t n);
std::int16_t restore_screen(std::int16_t n);
void save_screen_mem();
void restore_screen_mem();

// Moves the current window, which must be the topmost one, with its frame,
// contents and shadow so that its top-left corner is at (x, y). SCREEN.DAT
// slot 0 is used on the way. EINVAL when the current window is not on top,
// none is open, or the frame would leave the screen; else a status.
std::int16_t move_window(std::int16_t x, std::int16_t y);
// Records a window in its WIN.DAT slot without drawing it: the present
// screen as its background and the window as current. A status.
std::int16_t define_window(std::int16_t number, std::int16_t left, std::int16_t top,
                           std::int16_t right, std::int16_t bottom, std::int16_t frame_style,
                           std::int16_t shadow_kind, std::int16_t foreground,
                           std::int16_t background, std::int16_t shadow_position,
                           std::int16_t shadow_foreground, std::int16_t shadow_background,
                           std::int16_t frame_char, std::int16_t fill_char);
// Draws the topmost window `number` again, empty, at its recorded place over
// the present screen. EINVAL when it is not on top; else a status.
std::int16_t redraw_window(std::int16_t number);

// Text pages: lines each ended by a carriage return, then a NUL, 2000 bytes
// a page. format_page stores count texts (const char*) as page `page` of
// MENUTEMP.DAT, cut to 1999 characters; write_page and read_page move a page
// between the work image and MENUTEMP.DAT. (count is an int: va_start after
// a 16-bit parameter, which the call promotes, is undefined.)
std::int16_t format_page(std::int16_t page, int count, ...);
std::int16_t write_page(std::int16_t page);
std::int16_t read_page(std::int16_t page);
// Shows page `page` of MENUTEMP.DAT from (x, y) of the text window down, one
// line a row, no more lines than the window has rows inside its frame.
std::int16_t show_page(std::int16_t page, std::int16_t x, std::int16_t y);
// Shows page n of a page file, line i at (3, 2 + i), down to the window's
// bottom row. -1 when the file holds no whole page n.
std::int16_t show_page_file(std::int16_t n, const char* path);
// Copy a file over "menutemp.dat" or "win.dat" of the current directory:
// the status of the copy.
std::int16_t load_page_file(const char* path);
std::int16_t load_window_file(const char* path);
void show_cursor();
void hide_cursor();

}  // namespace winlib
