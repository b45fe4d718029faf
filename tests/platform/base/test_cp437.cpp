// Code page 437 and its Unicode glyphs, both ways.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/base/cp437.h"

namespace {

using platform::cp437_to_unicode;
using platform::cp437_to_utf8;
using platform::unicode_to_cp437;

std::string hex(unsigned value) {
  char text[12];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

struct GlyphRow {
  std::uint8_t byte;
  char32_t glyph;
};

TEST(Cp437, BytesShowTheirPcGlyphs) {
  const std::vector<GlyphRow> rows = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x07, U'\u2022'},
      {0x0F, U'\u263C'}, {0x10, U'\u25BA'}, {0x13, U'\u203C'}, {0x1B, U'\u2190'},
      {0x1F, U'\u25BC'}, {0x20, U' '},      {'A', U'A'},       {'~', U'~'},
      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9B, U'\u00A2'}, {0x9E, U'\u20A7'},
      {0xA8, U'\u00BF'}, {0xA9, U'\u2310'}, {0xB0, U'\u2591'}, {0xB2, U'\u2593'},
      {0xB3, U'\u2502'}, {0xBA, U'\u2551'}, {0xBB, U'\u2557'}, {0xBC, U'\u255D'},
      {0xC0, U'\u2514'}, {0xC4, U'\u2500'}, {0xC5, U'\u253C'}, {0xC8, U'\u255A'},
      {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xD9, U'\u2518'}, {0xDA, U'\u250C'},
      {0xDB, U'\u2588'}, {0xDC, U'\u2584'}, {0xDF, U'\u2580'}, {0xE0, U'\u03B1'},
      {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xF9, U'\u2219'}, {0xFA, U'\u00B7'},
      {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const GlyphRow& row : rows) {
    EXPECT_EQ(cp437_to_unicode(row.byte), row.glyph)
        << "byte " << hex(row.byte) << " gave U+" << hex(cp437_to_unicode(row.byte))
        << ", expected U+" << hex(row.glyph);
  }
}

struct Utf8Row {
  std::uint8_t byte;
  std::string utf8;
};

TEST(Cp437, GlyphsEncodeAsUtf8) {
  const std::vector<Utf8Row> rows = {
      {0x00, " "},
      {'z', "z"},
      {0x82, "\xC3\xA9"},      // e acute: two bytes
      {0xC9, "\xE2\x95\x94"},  // double box corner: three bytes
      {0x01, "\xE2\x98\xBA"},
      {0x7F, "\xE2\x8C\x82"},
      {0xFF, "\xC2\xA0"},
  };
  for (const Utf8Row& row : rows) {
    EXPECT_EQ(cp437_to_utf8(row.byte), row.utf8) << "byte " << hex(row.byte);
  }
}

// Every byte but 0x00 (blank like the space) has a glyph of its own, and
// the glyph leads back to the byte.
TEST(Cp437, EveryGlyphLeadsBackToItsByte) {
  std::map<char32_t, int> seen;
  for (int b = 1; b < 256; ++b) {
    const char32_t glyph = cp437_to_unicode(static_cast<std::uint8_t>(b));
    const auto [it, fresh] = seen.emplace(glyph, b);
    EXPECT_TRUE(fresh) << "bytes " << hex(it->second) << " and " << hex(b) << " share U+"
                       << hex(glyph);
    EXPECT_EQ(unicode_to_cp437(glyph), std::optional<std::uint8_t>(b))
        << "U+" << hex(glyph) << " of byte " << hex(b);
  }
}

struct ReverseRow {
  char32_t code_point;
  std::optional<std::uint8_t> byte;
};

TEST(Cp437, UnicodeToCp437) {
  const std::vector<ReverseRow> rows = {
      {U' ', 0x20},
      {U'\u2554', 0xC9},
      {U'\u03B2', 0xE1},  // beta is drawn as the sharp s byte
      {U'\u03BC', 0xE6},  // mu as the micro sign byte
      {U'\u2126', 0xEA},  // ohm sign as omega
      {U'\u20AC', std::nullopt},  // euro: not in the code page
      {U'\u4E2D', std::nullopt},
      {U'\u0000', std::nullopt},
      {U'\t', std::nullopt},
      {U'\U0001F600', std::nullopt},
  };
  for (const ReverseRow& row : rows) {
    EXPECT_EQ(unicode_to_cp437(row.code_point), row.byte) << "U+" << hex(row.code_point);
  }
}

}  // namespace
