// Helpers of the terminal backend's tests: the modes of a terminal and what
// an emulated terminal shows.
#pragma once

#include <termios.h>

#include <cstddef>
#include <string>

#include "tests/support/vterm_terminal.h"

namespace terminal_tests {

inline termios modes_of(int fd) {
  termios t{};
  tcgetattr(fd, &t);
  return t;
}

inline bool is_cooked(const termios& t) { return (t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) != 0; }

// All rows joined with single blanks, so a notice wrapped over lines reads
// as one text.
inline std::string screen_words(const testing_support::VtermTerminal& terminal) {
  std::string out;
  for (int y = 1; y <= terminal.rows(); ++y) {
    std::string row = terminal.row_text(y);
    std::size_t start = row.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    if (!out.empty()) out += ' ';
    out += row.substr(start);
  }
  return out;
}

inline std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace terminal_tests
