#include "platform/terminal/terminal_glyphs.h"

#include <langinfo.h>

#include <array>
#include <climits>
#include <cwchar>
#include <string>
#include <string_view>

#include "platform/base/base.h"
#include "platform/terminal/terminal_type.h"

namespace platform {
namespace {

bool locale_is_utf8() {
  const std::string_view codeset = nl_langinfo(CODESET);
  return codeset == "UTF-8" || codeset == "utf8";
}

}  // namespace

// The glyph of a character byte as the user's locale and terminal can show
// it: UTF-8 where the locale is UTF-8; otherwise frames, shades and blocks
// in the terminal's line-drawing set where its description (acsc) lists
// them, or ASCII where it does not ('#' for the blocks, '+' '-' '|' for
// frames), other glyphs in the locale's own encoding where it has them
// (Latin-1 has the accented letters), else an ASCII look-alike.
void choose_glyphs(TerminalAbilities& can) {
  const bool utf8 = locale_is_utf8();
  const std::string acsc = terminfo_string("acsc");
  for (int c = 0; c < 256; ++c) {
    const auto byte = static_cast<std::uint8_t>(c);
    auto& glyph = can.glyph[byte];
    if (utf8) {
      glyph = cp437_to_utf8(byte);
      continue;
    }
    if (const char letter = cp437_line_drawing(byte); letter != 0) {
      // Only what the description lists: a letter the terminal's set lacks
      // would show as itself.
      const char sent = line_drawing_char(acsc, letter);
      if (sent > 0x20 && sent < 0x7F && !can.line_drawing_on.empty()) {
        glyph = std::string(1, sent);
        can.in_line_drawing[byte] = true;
        continue;
      }
      glyph = std::string(1, letter == '0' ? '#' : cp437_ascii(byte));
      continue;
    }
    const char32_t u = cp437_to_unicode(byte);
    if (u < 0x7F) {
      glyph = std::string(1, static_cast<char>(u));
      continue;
    }
    std::array<char, MB_LEN_MAX> bytes{};
    std::mbstate_t state{};
    const std::size_t n = std::wcrtomb(bytes.data(), static_cast<wchar_t>(u), &state);
    if (n != static_cast<std::size_t>(-1) && n > 0) {
      glyph.assign(bytes.data(), n);
    } else {
      glyph = std::string(1, cp437_ascii(byte));
    }
  }
}

}  // namespace platform
