// Converting text pictures to screen files and back.
#include "tools/screen_picture.h"

#include <cstdio>
#include <optional>

#include "platform/base/base.h"

namespace screen_picture {

namespace {

// Decodes one UTF-8 sequence at text[i]; advances i. nullopt on a bad
// sequence (a stray continuation byte, a cut or overlong sequence, a
// surrogate or a code point past U+10FFFF).
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  int extra = 0;
  char32_t cp = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
    least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
    least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
    least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (i + static_cast<std::size_t>(extra) >= text.size()) return std::nullopt;
  for (int k = 1; k <= extra; ++k) {
    const unsigned char b = byte(i + static_cast<std::size_t>(k));
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

// One line of the picture into one row; false after an error note.
bool convert_line(std::string_view line, int line_number, std::uint8_t* row,
                  std::vector<Note>& notes) {
  std::size_t i = 0;
  int column = 0;  // cells filled so far
  bool tab_noted = false;
  while (i < line.size()) {
    const auto cp = next_code_point(line, i);
    if (!cp) {
      notes.push_back({line_number, column + 1, true, "not UTF-8"});
      return false;
    }
    if (*cp == '\t') {
      if (!tab_noted) {
        notes.push_back({line_number, column + 1, false,
                         "tab expanded to the next multiple of 8 columns"});
        tab_noted = true;
      }
      const int to = (column / tab_stop + 1) * tab_stop;
      if (to > columns) {
        notes.push_back({line_number, column + 1, true, "a tab runs past column 80"});
        return false;
      }
      column = to;  // the row is blank already
      continue;
    }
    const auto glyph = platform::unicode_to_cp437(*cp);
    if (!glyph) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*cp));
      notes.push_back({line_number, column + 1, true,
                       std::string(code) + " has no code page 437 glyph"});
      return false;
    }
    if (column == columns) {
      notes.push_back({line_number, 0, true, "line is longer than 80 characters"});
      return false;
    }
    row[column++] = *glyph;
  }
  return true;
}

}  // namespace

Screens picture_to_screens(std::string_view picture) {
  Screens out;
  constexpr std::string_view bom = "\xEF\xBB\xBF";
  if (picture.substr(0, bom.size()) == bom) picture.remove_prefix(bom.size());

  std::vector<std::uint8_t> bytes;
  bool failed = false;
  int line_number = 0;
  std::size_t at = 0;
  while (at < picture.size()) {
    std::size_t end = picture.find('\n', at);
    if (end == std::string_view::npos) end = picture.size();
    std::string_view line = picture.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++line_number;
    bytes.resize(bytes.size() + columns, ' ');
    if (!convert_line(line, line_number, bytes.data() + bytes.size() - columns, out.notes)) {
      failed = true;
    }
  }
  if (bytes.empty()) bytes.resize(screen_bytes, ' ');
  bytes.resize((bytes.size() + screen_bytes - 1) / screen_bytes * screen_bytes, ' ');
  if (!failed) out.bytes = std::move(bytes);
  return out;
}

bool screens_to_picture(std::span<const std::uint8_t> bytes, std::string& picture) {
  picture.clear();
  if (bytes.empty() || bytes.size() % screen_bytes != 0) return false;
  for (std::size_t row = 0; row < bytes.size() / columns; ++row) {
    std::string line;
    std::size_t kept = 0;  // length of line up to its last glyph
    for (int x = 0; x < columns; ++x) {
      const std::uint8_t c = bytes[row * columns + static_cast<std::size_t>(x)];
      line += c == 0 ? std::string(" ") : platform::cp437_to_utf8(c);
      if (c != 0 && c != ' ') kept = line.size();
    }
    line.resize(kept);
    picture += line;
    picture += '\n';
  }
  return true;
}

}  // namespace screen_picture
