#include "platform/base/cp437.h"

#include <array>
#include <string_view>
#include <utility>

namespace platform {
namespace {

// Glyphs of the bytes 0x00-0x1F; ASCII 0x20-0x7E stands for itself.
constexpr std::array<char32_t, 32> low_glyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

constexpr char32_t house = U'\u2302';  // 0x7F

// Glyphs of the bytes 0x80-0xFF.
constexpr std::array<char32_t, 128> high_glyphs = {
    // 0x80
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    // 0x90
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // 0xA0
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // 0xB0
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // 0xC0
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    // 0xD0
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // 0xE0
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    // 0xF0
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

// Code points that other character sets use for the same picture.
constexpr std::array<std::pair<char32_t, std::uint8_t>, 7> look_alikes = {{
    {U'\u03B2', 0xE1},  // Greek beta, drawn like sharp s
    {U'\u03BC', 0xE6},  // Greek mu, the micro sign's letter
    {U'\u2126', 0xEA},  // ohm sign
    {U'\u2211', 0xE4},  // n-ary summation
    {U'\u2205', 0xED},  // empty set, drawn like phi
    {U'\u2208', 0xEE},  // element of, drawn like epsilon
    {U'\u22C5', 0xFA},  // dot operator
}};

// Where each frame character of 0xB3-0xDA has lines: up, down, left, right.
enum : std::uint8_t { up = 1, down = 2, left = 4, right = 8 };
constexpr std::array<std::uint8_t, 0xDA - 0xB3 + 1> frame_lines = {
    up | down,                 // B3
    up | down | left,          // B4
    up | down | left,          // B5
    up | down | left,          // B6
    down | left,               // B7
    down | left,               // B8
    up | down | left,          // B9
    up | down,                 // BA
    down | left,               // BB
    up | left,                 // BC
    up | left,                 // BD
    up | left,                 // BE
    down | left,               // BF
    up | right,                // C0
    up | left | right,         // C1
    down | left | right,       // C2
    up | down | right,         // C3
    left | right,              // C4
    up | down | left | right,  // C5
    up | down | right,         // C6
    up | down | right,         // C7
    up | right,                // C8
    down | right,              // C9
    up | left | right,         // CA
    down | left | right,       // CB
    up | down | right,         // CC
    left | right,              // CD
    up | down | left | right,  // CE
    up | left | right,         // CF
    up | left | right,         // D0
    down | left | right,       // D1
    down | left | right,       // D2
    up | right,                // D3
    up | right,                // D4
    down | right,              // D5
    down | right,              // D6
    up | down | left | right,  // D7
    up | down | left | right,  // D8
    up | left,                 // D9
    down | right,              // DA
};

char line_letter(std::uint8_t lines) {
  switch (lines) {
    case up | down: return 'x';
    case left | right: return 'q';
    case down | right: return 'l';
    case down | left: return 'k';
    case up | right: return 'm';
    case up | left: return 'j';
    case up | down | right: return 't';
    case up | down | left: return 'u';
    case down | left | right: return 'w';
    case up | left | right: return 'v';
    default: return 'n';
  }
}

// ASCII look-alikes of 0x00-0x1F, 0x7F and 0x80-0xFF, in the order of the
// glyph tables above.
constexpr std::string_view low_ascii = " oo****.oooo+dd*><|!PS_|^v><L-^v";
constexpr std::string_view high_ascii =
    "CueaaaaceeeiiiAA"    // 0x80
    "EaAooouuyOUcLYPf"    // 0x90
    "aiounNao?--24!<>"    // 0xA0
    "::#|++++++|+++++"    // 0xB0
    "++++-++++++++=++"    // 0xC0
    "+++++++++++#_||~";   // 0xD0
constexpr std::string_view math_ascii =
    "aBGpSsutFOOd8fen"    // 0xE0
    "=+><||/~o..vn2# ";   // 0xF0

static_assert(low_ascii.size() == 0x20 && high_ascii.size() == 0x60 && math_ascii.size() == 0x20);

}  // namespace

char cp437_line_drawing(std::uint8_t c) {
  if (c >= 0xB0 && c <= 0xB2) return 'a';
  if (c >= 0xB3 && c <= 0xDA) return line_letter(frame_lines[c - 0xB3]);
  if (c >= 0xDB && c <= 0xDF) return '0';
  return 0;
}

char cp437_ascii(std::uint8_t c) {
  if (c < 0x20) return low_ascii[c];
  if (c < 0x7F) return static_cast<char>(c);
  if (c == 0x7F) return '^';
  if (c < 0xE0) return high_ascii[c - 0x80];
  return math_ascii[c - 0xE0];
}

char32_t cp437_to_unicode(std::uint8_t c) {
  if (c < 0x20) return low_glyphs[c];
  if (c < 0x7F) return static_cast<char32_t>(c);
  if (c == 0x7F) return house;
  return high_glyphs[c - 0x80];
}

std::string cp437_to_utf8(std::uint8_t c) {
  const char32_t u = cp437_to_unicode(c);
  std::string out;
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    // Every glyph of the code page lies in the Basic Multilingual Plane.
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
  return out;
}

std::optional<std::uint8_t> unicode_to_cp437(char32_t u) {
  if (u >= 0x20 && u < 0x7F) return static_cast<std::uint8_t>(u);
  if (u == house) return 0x7F;
  // 0x00 shares the blank with the space; the space is the one given back.
  for (std::size_t i = 1; i < low_glyphs.size(); ++i) {
    if (low_glyphs[i] == u) return static_cast<std::uint8_t>(i);
  }
  for (std::size_t i = 0; i < high_glyphs.size(); ++i) {
    if (high_glyphs[i] == u) return static_cast<std::uint8_t>(0x80 + i);
  }
  for (const auto& [code_point, byte] : look_alikes) {
    if (code_point == u) return byte;
  }
  return std::nullopt;
}

std::optional<Utf8Char> decode_utf8(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto byte = [&text](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t b0 = byte(0);
  std::size_t length = 0;
  char32_t code = 0;
  char32_t least = 0;
  if (b0 < 0x80) return Utf8Char{b0, 1};
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, code = b0 & 0x1F, least = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, code = b0 & 0x0F, least = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, code = b0 & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    code = code << 6 | (byte(i) & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  return Utf8Char{code, length};
}

}  // namespace platform
