// Text written in UTF-8 where the installer shows code page 437: "café" in
// UTF-8 is shown as "caf├⌐". The finding gives the line in code page 437.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/base/base.h"
#include "tools/script_check_parts.h"

namespace script_check {

namespace {

// The code point of the UTF-8 sequence at text[i] (its length in n), or
// nullopt when no well-formed sequence of two to four bytes starts there.
std::optional<char32_t> utf8_at(std::string_view text, std::size_t i, std::size_t& n) {
  const auto b = static_cast<std::uint8_t>(text[i]);
  n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
  if (n == 0 || i + n > text.size()) return std::nullopt;
  char32_t u = b & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    const auto c = static_cast<std::uint8_t>(text[i + k]);
    if ((c & 0xC0) != 0x80) return std::nullopt;
    u = (u << 6) | (c & 0x3F);
  }
  const bool overlong = (n == 3 && u < 0x800) || (n == 4 && u < 0x10000);
  if (overlong || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return std::nullopt;
  return u;
}

}  // namespace

void check_text_encoding(std::string_view line, int number, Report& report) {
  bool any = false;
  std::string shown;     // the line as the installer shows it
  std::string fixed;     // the line's characters as code page 437 bytes, in hex
  std::string missing;   // characters code page 437 lacks
  for (std::size_t i = 0; i < line.size();) {
    const auto b = static_cast<std::uint8_t>(line[i]);
    if (b < 0x80) {
      shown += line[i++];
      continue;
    }
    std::size_t n = 0;
    const std::optional<char32_t> u = utf8_at(line, i, n);
    // A byte above 127 that starts no UTF-8 sequence is code page 437 text.
    if (!u) return;
    any = true;
    for (std::size_t k = 0; k < n; ++k)
      shown += platform::cp437_to_utf8(static_cast<std::uint8_t>(line[i + k]));
    const std::string glyph(line.substr(i, n));
    if (const auto c = platform::unicode_to_cp437(*u)) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", *c);
      if (!fixed.empty()) fixed += ", ";
      fixed += glyph + " as byte " + hex;
    } else {
      missing += (missing.empty() ? "" : " ") + glyph;
    }
    i += n;
  }
  if (!any) return;
  std::string text = "text is UTF-8: the installer shows code page 437, where the line reads ";
  text += "\"" + shown + "\"";
  if (!missing.empty()) {
    text += "; code page 437 has no " + missing + ": write the text without it";
  } else {
    text += "; save the line in code page 437 (" + fixed + ")";
  }
  report.warning(number, text);
}

}  // namespace script_check
