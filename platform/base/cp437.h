// Code page 437, the PC's character set, and its Unicode glyphs: the picture
// characters of 0x01-0x1F and 0x7F, the accented letters, Greek and
// mathematical signs, and the box and block characters of 0xB0-0xDF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The glyph a PC shows for a character byte; 0x00 and 0x20 are blank (U+0020).
char32_t cp437_to_unicode(std::uint8_t c);
// The same glyph encoded as UTF-8 (1 to 3 bytes).
std::string cp437_to_utf8(std::uint8_t c);
// The character byte that shows a Unicode glyph; nullopt when code page 437
// has no such glyph. U+0020 gives 0x20; a few look-alike code points (beta for
// sharp s, micro sign variants, ohm sign) give the byte of their glyph.
std::optional<std::uint8_t> unicode_to_cp437(char32_t u);

// One UTF-8 character at the start of text: its code point and its length in
// bytes; nullopt for an empty text or a byte that starts no well-formed
// character (overlong forms, surrogates and code points past U+10FFFF
// included).
struct Utf8Char {
  char32_t code;
  std::size_t length;
};
std::optional<Utf8Char> decode_utf8(std::string_view text);

// For terminals that cannot show Unicode. The letter of the VT100 line-drawing
// set (as terminfo's acsc names it: 'q' horizontal, 'x' vertical, 'l' upper
// left corner, 'a' shade, '0' block...) that draws a frame, shade or block
// character (0xB0-0xDF): double lines become single ones. 0 for the others.
char cp437_line_drawing(std::uint8_t c);
// A printable ASCII character that looks like the glyph: the letter without
// its accent, '+' for a corner, 'o' for a circle. Never 0.
char cp437_ascii(std::uint8_t c);

}  // namespace platform
