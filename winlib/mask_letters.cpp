#include "winlib/mask_letters.h"

namespace winlib {

namespace {

bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }
bool is_upper(std::uint8_t c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(std::uint8_t c) { return c >= 'a' && c <= 'z'; }
bool is_letter(std::uint8_t c) { return is_upper(c) || is_lower(c); }
bool is_hex_digit(std::uint8_t c) {
  return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool is_octal_digit(std::uint8_t c) { return c >= '0' && c <= '7'; }
bool is_one_of(std::uint8_t c, const char* set) {
  for (; *set != '\0'; ++set) {
    if (c == static_cast<std::uint8_t>(*set)) return true;
  }
  return false;
}

std::uint8_t to_upper(std::uint8_t c) {
  return is_lower(c) ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}
std::uint8_t to_lower(std::uint8_t c) {
  return is_upper(c) ? static_cast<std::uint8_t>(c - 'A' + 'a') : c;
}

std::optional<std::uint8_t> take_if(bool accepted, std::uint8_t c) {
  if (accepted) return c;
  return std::nullopt;
}

std::optional<std::uint8_t> judge_field(char letter, std::uint8_t c) {
  switch (letter) {
    case '9': return take_if(is_digit(c), c);
    case '#': return take_if(is_digit(c) || c == '-', c);
    case 'F': return take_if(is_digit(c) || c == '-' || c == '.', c);
    case 'e': return take_if(is_digit(c) || is_one_of(c, "+-.Ee"), c);
    case 'h': return take_if(is_hex_digit(c) || c == '-', c);
    case 'o': return take_if(is_octal_digit(c) || c == '-', c);
    case 'A': return take_if(is_letter(c) || is_digit(c) || c == ' ', c);
    case 'u': c = to_upper(c); return take_if(is_letter(c) || is_digit(c) || c == ' ', c);
    case 'l': c = to_lower(c); return take_if(is_letter(c) || is_digit(c) || c == ' ', c);
    case 'U': return take_if(is_upper(c), c);
    case 'L': return take_if(is_lower(c), c);
    case 'T': return take_if(is_one_of(c, "TtFf"), c);
    case 'Y': return take_if(is_one_of(c, "YyNn"), c);
    // Every printable character but the double quote and the tilde.
    case '*': return take_if(c == 0x20 || c == 0x21 || (c >= 0x23 && c <= 0x7D), c);
    case ' ': return std::nullopt;  // a literal cell never takes a key
    default: return c;
  }
}

std::optional<std::uint8_t> judge_line(char letter, std::uint8_t c, int cell) {
  const bool minus_here = c == '-' && cell == 0;
  switch (letter) {
    case '9': return take_if(is_digit(c), c);
    case '#': return take_if(is_digit(c) || c == '-', c);
    case 'F': return take_if(is_digit(c) || c == '.' || minus_here, c);
    case 'e': return take_if(is_digit(c) || is_one_of(c, "-.Ee"), c);
    case 'h': return take_if(is_hex_digit(c) || minus_here, c);
    case 'o': return take_if(is_octal_digit(c) || minus_here, c);
    case 'A': return take_if(is_letter(c) || is_digit(c), c);
    case 'u': c = to_upper(c); return take_if(is_letter(c), c);
    case 'l': c = to_lower(c); return take_if(is_letter(c), c);
    case 'U': return take_if(is_upper(c), c);
    case 'L': return take_if(is_lower(c), c);
    case 'T': return take_if(is_one_of(c, "TtFf"), c);
    case 'Y': return take_if(is_one_of(c, "YyNn"), c);
    default: return c;
  }
}

}  // namespace

bool listed_mask_letter(MaskTable table, char letter) {
  if (table == MaskTable::field && (letter == '*' || letter == ' ')) return true;
  return is_one_of(static_cast<std::uint8_t>(letter), "9#FehoAulULTY");
}

std::optional<std::uint8_t> judge_by_mask(MaskTable table, char letter, std::uint8_t c,
                                          int cell) {
  return table == MaskTable::field ? judge_field(letter, c) : judge_line(letter, c, cell);
}

}  // namespace winlib
