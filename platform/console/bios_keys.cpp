// Key codes of a US PC keyboard as the BIOS keyboard service returns them:
// scan code x 256 + character code, and the shift bits that go with them.
#include <array>
#include <cstdint>

#include "platform/console/keyboard.h"

namespace platform {

namespace {

// The character keys of the US layout: what each types without and with
// Shift, and its scan code.
struct CharKey {
  char plain;
  char shifted;
  std::uint8_t scan;
};

constexpr std::array<CharKey, 47> char_keys{{
    {'1', '!', 0x02},  {'2', '@', 0x03}, {'3', '#', 0x04},  {'4', '$', 0x05},  {'5', '%', 0x06},
    {'6', '^', 0x07},  {'7', '&', 0x08}, {'8', '*', 0x09},  {'9', '(', 0x0A},  {'0', ')', 0x0B},
    {'-', '_', 0x0C},  {'=', '+', 0x0D}, {'q', 'Q', 0x10},  {'w', 'W', 0x11},  {'e', 'E', 0x12},
    {'r', 'R', 0x13},  {'t', 'T', 0x14}, {'y', 'Y', 0x15},  {'u', 'U', 0x16},  {'i', 'I', 0x17},
    {'o', 'O', 0x18},  {'p', 'P', 0x19}, {'[', '{', 0x1A},  {']', '}', 0x1B},  {'a', 'A', 0x1E},
    {'s', 'S', 0x1F},  {'d', 'D', 0x20}, {'f', 'F', 0x21},  {'g', 'G', 0x22},  {'h', 'H', 0x23},
    {'j', 'J', 0x24},  {'k', 'K', 0x25}, {'l', 'L', 0x26},  {';', ':', 0x27},  {'\'', '"', 0x28},
    {'`', '~', 0x29},  {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D},  {'c', 'C', 0x2E},
    {'v', 'V', 0x2F},  {'b', 'B', 0x30}, {'n', 'N', 0x31},  {'m', 'M', 0x32},  {',', '<', 0x33},
    {'.', '>', 0x34},  {'/', '?', 0x35},
}};

// Scan code of the key that types c, with or without Shift; 0 when none.
std::uint8_t scan_of(std::uint8_t c) {
  for (const CharKey& k : char_keys) {
    if (static_cast<std::uint8_t>(k.plain) == c || static_cast<std::uint8_t>(k.shifted) == c) {
      return k.scan;
    }
  }
  return 0;
}

constexpr std::uint16_t code(std::uint8_t scan, std::uint8_t ch) {
  return static_cast<std::uint16_t>(scan << 8 | ch);
}

bool is_letter_scan(std::uint8_t scan) {
  return (scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) ||
         (scan >= 0x2C && scan <= 0x32);
}

// Ctrl with the keys whose control character is not a letter's.
constexpr std::array<std::uint16_t, 7> ctrl_punctuation{{
    0x1C0A,  // Ctrl+Enter
    0x2B1C,  // Ctrl+Backslash
    0x1B1D,  // Ctrl+]
    0x071E,  // Ctrl+6
    0x0C1F,  // Ctrl+-
    0x0300,  // Ctrl+2 (NUL)
    0x0E7F,  // Ctrl+Backspace
}};

}  // namespace

std::uint16_t key_for_char(std::uint8_t c) {
  switch (c) {
    // The control characters of these keys are also Ctrl+H, Ctrl+I, Ctrl+M,
    // Ctrl+[ and Ctrl+J; a byte alone cannot tell, so it is the named key.
    case 0x08: return key::backspace;
    case 0x09: return key::tab;
    case 0x0D: return key::enter;
    case 0x1B: return key::esc;
    case 0x0A: return 0x1C0A;  // Ctrl+Enter
    case 0x1C: return 0x2B1C;
    case 0x1D: return 0x1B1D;
    case 0x1E: return 0x071E;
    case 0x1F: return 0x0C1F;
    case 0x00: return 0x0300;
    case 0x7F: return 0x0E7F;
    case ' ': return 0x3920;
    default: break;
  }
  if (c >= 0x01 && c <= 0x1A) return code(scan_of(static_cast<std::uint8_t>('a' + c - 1)), c);
  const std::uint8_t scan = scan_of(c);
  return scan == 0 ? 0 : code(scan, c);
}

std::uint16_t alt_key_for_char(std::uint8_t c) {
  const std::uint8_t scan = scan_of(c);
  if (scan == 0) return 0;
  // Letters, either case; [ ] ; ' ` and the like give no Alt code through
  // the standard BIOS read.
  if (is_letter_scan(scan)) return code(scan, 0);
  // The digit row, - and = have codes of their own: Alt+1 0x7800 .. Alt+0
  // 0x8100, Alt+- 0x8200, Alt+= 0x8300 (Shift does not change them).
  if (scan >= 0x02 && scan <= 0x0D) return code(static_cast<std::uint8_t>(scan + 0x76), 0);
  return 0;
}

std::uint8_t shift_bits_for_key(std::uint16_t key_code) {
  const auto scan = static_cast<std::uint8_t>(key_code >> 8);
  const auto ch = static_cast<std::uint8_t>(key_code & 0xFF);
  if (ch >= 0x01 && ch <= 0x1A && scan == scan_of(static_cast<std::uint8_t>('a' + ch - 1))) {
    return shift::ctrl;
  }
  for (std::uint16_t c : ctrl_punctuation) {
    if (c == key_code) return shift::ctrl;
  }
  if (ch != 0) return 0;
  if (scan >= 0x5E && scan <= 0x67) return shift::ctrl;  // Ctrl+F1..F10
  // Ctrl+PrtSc, Ctrl+Left, Ctrl+Right, Ctrl+End, Ctrl+PgDn, Ctrl+Home, Ctrl+PgUp
  if ((scan >= 0x72 && scan <= 0x77) || scan == 0x84) return shift::ctrl;
  if (scan >= 0x68 && scan <= 0x71) return shift::alt;   // Alt+F1..F10
  if (scan >= 0x78 && scan <= 0x83) return shift::alt;   // Alt+digit row, Alt+-, Alt+=
  if (is_letter_scan(scan)) return shift::alt;           // Alt+letter
  return 0;
}

}  // namespace platform
