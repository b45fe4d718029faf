// tindera.exe, the documentation reader of the documentation disk: a list of
// the documents in its folder, each shown in the text viewer or printed, and
// Esc back to the program that started it (docmenu).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace reader {

// The most documents the list shows; more are left out of it.
inline constexpr std::size_t documents_max = 15;

// The documents of the current directory, in directory order: the ordinary
// files that are not the disk's programs, screen files, swap files or logs.
std::vector<std::string> list_documents();

// Prints a text file through the library's printer output, 60 lines of 80
// characters a page, each page one print job: LF or CR LF ends a line, a
// longer line goes on on the next one, a tab moves to the next multiple of 8
// columns, a form feed starts a new page, other control characters are
// left out. 0 when every page was sent; the key code 0x011B when Esc (or
// a Ctrl+C while a long stretch is read) stopped it; an error number when the file could not be read; otherwise
// the printer's non-zero status.
std::int16_t print_document(const char* name);

// The lines of one print page made from text (what print_document sends).
// Exposed for the page layout's own use and tests: the page's 4880 bytes,
// its lines padded with blanks up to 80, a NUL after the last line.
void lay_out_page(std::span<const std::string> lines, std::span<char, 4880> page);

// The dialogue: list, view, print, Esc. The window system must be started.
// Returns 0.
int run_reader();

}  // namespace reader
