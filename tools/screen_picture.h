// Text pictures and screen files. A picture is UTF-8 text, 25 lines a
// screen, at most 80 code page 437 glyphs a line; a screen file holds 2000
// character bytes a screen, no attributes, and blanks (space and NUL) are
// transparent when it is shown over a window.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace screen_picture {

inline constexpr int columns = 80;
inline constexpr int rows = 25;
inline constexpr std::size_t screen_bytes = 2000;
inline constexpr int tab_stop = 8;

struct Note {
  int line = 0;    // from 1
  int column = 0;  // from 1; 0 when the note is about the whole line
  bool error = false;
  std::string text;
};

struct Screens {
  std::vector<std::uint8_t> bytes;  // whole screens; empty when there was an error
  std::vector<Note> notes;          // errors and the tab notes
};

// Makes the screens of a picture. A UTF-8 byte order mark at the start is
// skipped; tabs are expanded to the next multiple of 8 columns, with a note;
// CR LF and LF both end a line. Short lines and a short last screen are
// filled with blanks. A line longer than 80 columns, bytes that are not
// UTF-8 and glyphs that code page 437 lacks are errors with their place.
Screens picture_to_screens(std::string_view picture);

// The picture of screen file bytes, for editing an existing screen: every
// screen as 25 lines, blanks (space and NUL) as spaces, trailing blanks cut.
// False when the bytes are not whole screens (the picture is then empty).
bool screens_to_picture(std::span<const std::uint8_t> bytes, std::string& picture);

}  // namespace screen_picture
