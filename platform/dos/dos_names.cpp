#include "platform/dos/dos_names.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "platform/base/base.h"

namespace platform::dos_names {

namespace {

bool is_name_char(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  constexpr std::string_view punctuation = "!#$%&'()-@^_`{}~";
  return punctuation.find(c) != std::string_view::npos;
}

// A DOS name may also hold the code page's characters above 127.
bool is_dos_name_char(char c) { return static_cast<unsigned char>(c) >= 0x80 || is_name_char(c); }

// The capitals of code page 437's small accented letters, where it has them.
char dos_upper_char(char c) {
  switch (static_cast<unsigned char>(c)) {
    case 0x81: return static_cast<char>(0x9A);  // u-umlaut
    case 0x82: return static_cast<char>(0x90);  // e-acute
    case 0x84: return static_cast<char>(0x8E);  // a-umlaut
    case 0x86: return static_cast<char>(0x8F);  // a-ring
    case 0x87: return static_cast<char>(0x80);  // c-cedilla
    case 0x91: return static_cast<char>(0x92);  // ae
    case 0x94: return static_cast<char>(0x99);  // o-umlaut
    case 0xA4: return static_cast<char>(0xA5);  // n-tilde
    default: return upper_char(c);
  }
}

// The next code point of UTF-8 text at i (advanced past it); nullopt for a
// byte that starts no well-formed sequence (overlong forms, surrogates and
// code points past U+10FFFF included).
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& i) {
  const auto c = decode_utf8(text.substr(i));
  if (!c) return std::nullopt;
  i += c->length;
  return c->code;
}

// The byte of code page 437 above 127 whose glyph is u (the exact glyph, no
// look-alike, so that the name maps back to the same host name).
std::optional<char> high_byte_of(char32_t u) {
  const auto byte = unicode_to_cp437(u);
  if (!byte || *byte < 0x80 || cp437_to_unicode(*byte) != u) return std::nullopt;
  return static_cast<char>(*byte);
}

// One part of a short form: name characters upper-cased, blanks and dots
// dropped, UTF-8 continuation bytes dropped (one "_" per non-ASCII
// character), anything else "_".
std::string clean_part(std::string_view part) {
  std::string out;
  for (char c : part) {
    const auto u = static_cast<unsigned char>(c);
    if (c == ' ' || c == '.') continue;
    if (u >= 0x80 && u < 0xC0) continue;
    out += is_name_char(c) ? upper_char(c) : '_';
  }
  return out;
}

// The parts a short form is made of: the cleaned base and extension.
struct ShortParts {
  std::string base;
  std::string ext;
};

ShortParts short_parts(std::string_view host) {
  std::string_view s = host;
  while (!s.empty() && s.front() == '.') s.remove_prefix(1);
  const auto dot = s.rfind('.');
  ShortParts p;
  p.base = clean_part(dot == std::string_view::npos ? s : s.substr(0, dot));
  p.ext = dot == std::string_view::npos ? std::string() : clean_part(s.substr(dot + 1));
  if (p.ext.size() > 3) p.ext.resize(3);
  if (p.base.empty()) p.base = "_";
  return p;
}

std::string candidate_of(const ShortParts& p, int n) {
  const std::string tail = "~" + std::to_string(n);
  std::string candidate = p.base.substr(0, 8 - tail.size()) + tail;
  if (!p.ext.empty()) candidate += "." + p.ext;
  return candidate;
}

// The text with every byte in upper case by up, and two texts alike by it.
template <char (*up)(char)>
std::string upper_by(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = up(c);
  return out;
}
template <char (*up)(char)>
bool equal_by(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (up(a[i]) != up(b[i])) return false;
  return true;
}

}  // namespace

std::string upper(std::string_view text) { return upper_by<upper_char>(text); }
bool iequals(std::string_view a, std::string_view b) { return equal_by<upper_char>(a, b); }

std::string host_name_of(std::string_view dos_name) {
  std::string out;
  out.reserve(dos_name.size());
  for (char c : dos_name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80) {
      out += c;
    } else {
      out += cp437_to_utf8(u);
    }
  }
  return out;
}

std::optional<std::string> dos_bytes_of(std::string_view host_name) {
  std::string out;
  out.reserve(host_name.size());
  for (std::size_t i = 0; i < host_name.size();) {
    const auto u = next_code_point(host_name, i);
    if (!u) return std::string(host_name);  // not UTF-8: a DOS name's own bytes
    if (*u < 0x80) {
      out += static_cast<char>(*u);
      continue;
    }
    const auto byte = high_byte_of(*u);
    if (!byte) return std::nullopt;
    out += *byte;
  }
  return out;
}

std::string dos_upper(std::string_view dos_name) { return upper_by<dos_upper_char>(dos_name); }
bool dos_iequals(std::string_view a, std::string_view b) { return equal_by<dos_upper_char>(a, b); }

bool is_valid_short_name(std::string_view name) {
  const auto dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  return std::all_of(base.begin(), base.end(), is_dos_name_char) &&
         std::all_of(ext.begin(), ext.end(), is_dos_name_char);
}

bool has_wildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

std::string_view unpadded(std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  return name;
}

std::string join_host(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::optional<std::string> own_dos_name(std::string_view host_name) {
  if (!is_valid_short_name(host_name)) return std::nullopt;
  for (char c : host_name)
    if ((c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  return std::string(host_name);
}

std::vector<std::string> dos_names_of(const std::vector<std::string>& sorted_host_names) {
  const std::size_t count = sorted_host_names.size();
  std::vector<std::string> dos(count);
  // Every valid 8.3 name is reserved first, so that no short form can take
  // the name of a real entry.
  std::unordered_set<std::string> taken;
  taken.reserve(count * 2);
  std::vector<bool> needs_short(count, true);
  for (std::size_t i = 0; i < count; ++i) {
    const auto bytes = dos_bytes_of(sorted_host_names[i]);
    if (!bytes || !is_valid_short_name(*bytes)) continue;
    std::string name = dos_upper(*bytes);
    if (taken.insert(name).second) {
      dos[i] = std::move(name);
      needs_short[i] = false;
    }
  }
  // n counts up from 1 past every taken name. Names whose first 6 base
  // characters and extension agree try the same candidates, and the taken set
  // only grows, so each such group goes on from the n after its last one
  // instead of from 1: the same numbers, without the quadratic search of a
  // folder full of similar long names.
  std::unordered_map<std::string, int> next_n;
  for (std::size_t i = 0; i < count; ++i) {
    if (!needs_short[i]) continue;
    const ShortParts parts = short_parts(sorted_host_names[i]);
    const std::string group = parts.base.substr(0, 6) + "." + parts.ext;
    int& n = next_n.try_emplace(group, 1).first->second;
    constexpr int n_max = 999999;
    std::string candidate;
    while (n <= n_max) {
      candidate = candidate_of(parts, n++);
      if (taken.insert(candidate).second) break;
      candidate.clear();
    }
    // A million colliding names: the last one is shared.
    dos[i] = candidate.empty() ? candidate_of(parts, n_max) : std::move(candidate);
  }
  return dos;
}

Padded pad_name(std::string_view name) {
  Padded out;
  out.fill(' ');
  if (name == "." || name == "..") {
    std::copy(name.begin(), name.end(), out.begin());
    return out;
  }
  // Fills positions [first, first + width) from part; "*" fills the rest of
  // the part with "?", characters past the width are ignored.
  auto fill = [&out](std::string_view part, std::size_t first, std::size_t width) {
    for (std::size_t i = 0; i < part.size() && i < width; ++i) {
      if (part[i] == '*') {
        std::fill(out.begin() + static_cast<long>(first + i),
                  out.begin() + static_cast<long>(first + width), '?');
        return;
      }
      out[first + i] = dos_upper_char(part[i]);
    }
  };
  const auto dot = name.find('.');
  fill(name.substr(0, dot), 0, 8);
  if (dot != std::string_view::npos) {
    std::string_view ext = name.substr(dot + 1);
    ext = ext.substr(0, ext.find('.'));
    fill(ext, 8, 3);
  }
  return out;
}

bool padded_match(const Padded& pattern, const Padded& name) {
  for (std::size_t i = 0; i < pattern.size(); ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

}  // namespace platform::dos_names
