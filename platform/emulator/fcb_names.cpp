#include "platform/emulator/fcb_names.h"

#include <string_view>

#include "platform/dos/dos_files.h"

namespace platform::emulator {

namespace {

bool is_separator(char c) { return std::string_view(":.;,=+ \t").find(c) != std::string_view::npos; }

bool ends_name(char c) {
  return static_cast<unsigned char>(c) <= ' ' ||
         std::string_view(".\"/\\[]:|<>+=;,").find(c) != std::string_view::npos;
}

using dos_names::upper_char;

// Fills fcb[first..first+width) from text at `at`; true when a wildcard was seen.
bool fill(const std::string& text, std::size_t& at, std::array<std::uint8_t, 12>& fcb,
          std::size_t first, std::size_t width, bool& any) {
  bool wild = false;
  std::size_t n = 0;
  any = false;
  while (at < text.size() && !ends_name(text[at])) {
    any = true;
    const char c = text[at++];
    if (n >= width) continue;
    if (c == '*') {
      wild = true;
      while (n < width) fcb[first + n++] = '?';
      continue;
    }
    if (c == '?') wild = true;
    fcb[first + n++] = static_cast<std::uint8_t>(upper_char(c));
  }
  if (any) {
    while (n < width) fcb[first + n++] = ' ';
  }
  return wild;
}

}  // namespace

std::uint8_t parse_fcb_name(const std::string& text, std::size_t& at,
                            std::array<std::uint8_t, 12>& fcb, std::uint8_t flags,
                            const DosFiles& dos) {
  if ((flags & 0x02) == 0) fcb[0] = 0;
  if ((flags & 0x04) == 0) {
    for (std::size_t i = 1; i <= 8; ++i) fcb[i] = ' ';
  }
  if ((flags & 0x08) == 0) {
    for (std::size_t i = 9; i <= 11; ++i) fcb[i] = ' ';
  }
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  if ((flags & 0x01) != 0 && at < text.size() && is_separator(text[at])) {
    ++at;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  }
  std::uint8_t result = 0;
  if (at + 1 < text.size() && text[at + 1] == ':') {
    const char d = upper_char(text[at]);
    if (d >= 'A' && d <= 'Z') {
      fcb[0] = static_cast<std::uint8_t>(d - 'A' + 1);
      if (!dos.is_mapped(d - 'A')) result = 0xFF;
      at += 2;
    }
  }
  bool any = false;
  bool wild = fill(text, at, fcb, 1, 8, any);
  if (at < text.size() && text[at] == '.') {
    ++at;
    wild = fill(text, at, fcb, 9, 3, any) || wild;
  }
  if (result == 0xFF) return result;
  return wild ? 1 : 0;
}

}  // namespace platform::emulator
