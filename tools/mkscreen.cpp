// mkscreen: makes a screen file from a UTF-8 text picture.
//
//   mkscreen picture.txt out.scr
//
// Every 25 lines of the picture make one 2000-byte screen of 25 rows of 80
// code page 437 characters; short lines and a short last screen are filled
// with blanks, which screen files treat as transparent. A line longer than 80
// characters or a glyph that code page 437 lacks is an error naming its place.
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

constexpr int columns = 80;
constexpr int rows = 25;

// Decodes one UTF-8 sequence at text[i]; advances i. nullopt on a bad byte.
std::optional<char32_t> next_code_point(const std::string& text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  int extra = 0;
  char32_t cp = 0;
  if (lead < 0x80) {
    cp = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (i + static_cast<std::size_t>(extra) >= text.size()) return std::nullopt;
  for (int k = 1; k <= extra; ++k) {
    const unsigned char b = byte(i + static_cast<std::size_t>(k));
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

bool convert_line(const std::string& line, int line_number, std::array<char, columns>& row) {
  row.fill(' ');
  std::size_t i = 0;
  int column = 0;
  while (i < line.size()) {
    const auto cp = next_code_point(line, i);
    if (!cp) {
      std::cerr << "mkscreen: line " << line_number << ": not UTF-8\n";
      return false;
    }
    const auto byte = platform::unicode_to_cp437(*cp);
    if (!byte) {
      std::cerr << "mkscreen: line " << line_number << ", column " << column + 1
                << ": U+" << std::hex << static_cast<unsigned long>(*cp) << std::dec
                << " has no code page 437 glyph\n";
      return false;
    }
    if (column == columns) {
      std::cerr << "mkscreen: line " << line_number << " is longer than 80 characters\n";
      return false;
    }
    row[static_cast<std::size_t>(column++)] = static_cast<char>(*byte);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: mkscreen picture.txt out.scr\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "mkscreen: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::vector<std::array<char, columns>> picture;
  std::string line;
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::array<char, columns> row{};
    if (!convert_line(line, line_number, row)) return 1;
    picture.push_back(row);
  }
  if (picture.empty()) picture.emplace_back().fill(' ');
  while (picture.size() % rows != 0) picture.emplace_back().fill(' ');

  const std::string out_path = argv[2];
  std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
  for (const auto& row : picture) out.write(row.data(), row.size());
  out.close();
  if (!out) {
    std::cerr << "mkscreen: cannot write " << out_path << "\n";
    std::remove(out_path.c_str());
    return 1;
  }
  return 0;
}
