// Key codes of the US PC keyboard: characters, Alt and Ctrl combinations and
// the shift bits that go with them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "platform/console/keyboard.h"

namespace {

using platform::alt_key_for_char;
using platform::key_for_char;
using platform::shift_bits_for_key;
namespace shift = platform::shift;
namespace key = platform::key;

struct CharCase {
  int c;
  std::uint16_t code;
};

TEST(KeyForChar, GivesTheBiosCodeOfTheKeyThatTypesTheCharacter) {
  const CharCase cases[] = {
      {'a', 0x1E61},  {'A', 0x1E41},  {'z', 0x2C7A},  {'1', 0x0231},  {'!', 0x0221},
      {'0', 0x0B30},  {')', 0x0B29},  {'@', 0x0340},  {'#', 0x0423},  {'$', 0x0524},
      {'%', 0x0625},  {'^', 0x075E},  {'&', 0x0826},  {'*', 0x092A},  {'(', 0x0A28},
      {'-', 0x0C2D},  {'_', 0x0C5F},  {'=', 0x0D3D},  {'+', 0x0D2B},  {'[', 0x1A5B},
      {'{', 0x1A7B},  {']', 0x1B5D},  {'}', 0x1B7D},  {';', 0x273B},  {':', 0x273A},
      {'\'', 0x2827}, {'"', 0x2822},  {'`', 0x2960},  {'~', 0x297E},  {'\\', 0x2B5C},
      {'|', 0x2B7C},  {',', 0x332C},  {'<', 0x333C},  {'.', 0x342E},  {'>', 0x343E},
      {'/', 0x352F},  {'?', 0x353F},  {' ', 0x3920},
      // Control characters; the bytes of Backspace, Tab, Enter and Esc are
      // those keys, not Ctrl+H, Ctrl+I, Ctrl+M and Ctrl+[.
      {0x0D, 0x1C0D}, {0x1B, 0x011B}, {0x08, 0x0E08}, {0x09, 0x0F09}, {0x0A, 0x1C0A},
      {0x01, 0x1E01}, {0x03, 0x2E03}, {0x0C, 0x260C}, {0x1A, 0x2C1A}, {0x1C, 0x2B1C},
      {0x1D, 0x1B1D}, {0x1E, 0x071E}, {0x1F, 0x0C1F}, {0x00, 0x0300}, {0x7F, 0x0E7F},
      // No key of the US keyboard types these.
      {0x80, 0},      {0xC3, 0},      {0xFF, 0},
  };
  for (const CharCase& c : cases) {
    EXPECT_EQ(key_for_char(static_cast<std::uint8_t>(c.c)), c.code)
        << "character 0x" << std::hex << c.c;
  }
}

// Each letter row of the keyboard with the scan code of its first key.
struct LetterRow {
  std::string_view letters;
  std::uint8_t first_scan;
};
constexpr LetterRow letter_rows[] = {{"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}};

TEST(KeyForChar, EveryLetterInBothCasesAndWithCtrl) {
  int letters = 0;
  for (const LetterRow& row : letter_rows) {
    for (std::size_t i = 0; i < row.letters.size(); ++i) {
      const char c = row.letters[i];
      const int scan = row.first_scan + static_cast<int>(i);
      const auto lower = static_cast<std::uint8_t>(c);
      const auto upper = static_cast<std::uint8_t>(c - 0x20);
      const auto control = static_cast<std::uint8_t>(c - 'a' + 1);
      EXPECT_EQ(key_for_char(lower), scan << 8 | lower) << c;
      EXPECT_EQ(key_for_char(upper), scan << 8 | upper) << c;
      if (control != 0x08 && control != 0x09 && control != 0x0A && control != 0x0D) {
        EXPECT_EQ(key_for_char(control), scan << 8 | control) << "Ctrl+" << c;
      }
      EXPECT_EQ(alt_key_for_char(lower), scan << 8) << "Alt+" << c;
      EXPECT_EQ(alt_key_for_char(upper), scan << 8) << "Alt+" << c;
      ++letters;
    }
  }
  EXPECT_EQ(letters, 26);
}

TEST(KeyForChar, DigitRow) {
  const std::string_view digits = "1234567890";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(digits[i]);
    EXPECT_EQ(key_for_char(c), (0x02 + static_cast<int>(i)) << 8 | c) << digits[i];
    EXPECT_EQ(alt_key_for_char(c), (0x78 + static_cast<int>(i)) << 8) << "Alt+" << digits[i];
  }
}

TEST(KeyForChar, EveryPrintableCharacterHasAKeyCarryingIt) {
  for (int c = 0x20; c < 0x7F; ++c) {
    const std::uint16_t code = key_for_char(static_cast<std::uint8_t>(c));
    EXPECT_EQ(code & 0xFF, c) << "character 0x" << std::hex << c;
    EXPECT_NE(code >> 8, 0) << "character 0x" << std::hex << c;
  }
}

TEST(AltKeyForChar, CodesOfTheDigitRowAndNoneForOtherKeys) {
  const CharCase cases[] = {
      {'x', 0x2D00}, {'X', 0x2D00}, {'-', 0x8200}, {'=', 0x8300}, {'!', 0x7800},
      {')', 0x8100}, {'_', 0x8200}, {'+', 0x8300}, {'[', 0},      {';', 0},
      {'/', 0},      {' ', 0},      {0x0D, 0},     {0x01, 0},     {0x80, 0},
  };
  for (const CharCase& c : cases) {
    EXPECT_EQ(alt_key_for_char(static_cast<std::uint8_t>(c.c)), c.code)
        << "Alt+character 0x" << std::hex << c.c;
  }
}

struct ShiftCase {
  std::uint16_t code;
  std::uint8_t bits;
  const char* what;
};

TEST(ShiftBitsForKey, CtrlAndAltCombinations) {
  const ShiftCase cases[] = {
      {0x1E01, shift::ctrl, "Ctrl+A"},
      {0x2C1A, shift::ctrl, "Ctrl+Z"},
      {0x2308, shift::ctrl, "Ctrl+H"},
      {0x320D, shift::ctrl, "Ctrl+M"},
      {0x1C0A, shift::ctrl, "Ctrl+Enter"},
      {0x0300, shift::ctrl, "Ctrl+2"},
      {0x0E7F, shift::ctrl, "Ctrl+Backspace"},
      {0x5E00, shift::ctrl, "Ctrl+F1"},
      {0x6700, shift::ctrl, "Ctrl+F10"},
      {0x7300, shift::ctrl, "Ctrl+Left"},
      {0x7400, shift::ctrl, "Ctrl+Right"},
      {0x7500, shift::ctrl, "Ctrl+End"},
      {0x7600, shift::ctrl, "Ctrl+PgDn"},
      {0x7700, shift::ctrl, "Ctrl+Home"},
      {0x8400, shift::ctrl, "Ctrl+PgUp"},
      {0x2D00, shift::alt, "Alt+X"},
      {0x1000, shift::alt, "Alt+Q"},
      {0x3200, shift::alt, "Alt+M"},
      {0x7800, shift::alt, "Alt+1"},
      {0x8100, shift::alt, "Alt+0"},
      {0x8300, shift::alt, "Alt+="},
      {0x6800, shift::alt, "Alt+F1"},
      {0x7100, shift::alt, "Alt+F10"},
      {0x0E08, 0, "Backspace"},
      {0x0F09, 0, "Tab"},
      {0x1C0D, 0, "Enter"},
      {0x011B, 0, "Esc"},
      {0x0F00, 0, "Shift+Tab"},
      {0x1E61, 0, "a"},
      {0x1E41, 0, "A"},
      {0x3920, 0, "Space"},
      {0x3B00, 0, "F1"},
      {0x5400, 0, "Shift+F1"},
      {0x5D00, 0, "Shift+F10"},
      {0x4800, 0, "Up"},
      {0x5200, 0, "Ins"},
      {0x5300, 0, "Del"},
      {0x1E02, 0, "scan of A with the control character of B"},
  };
  for (const ShiftCase& c : cases) {
    EXPECT_EQ(shift_bits_for_key(c.code), c.bits) << c.what;
  }
}

TEST(ShiftBitsForKey, EveryFunctionKeyForm) {
  for (int n = 1; n <= 10; ++n) {
    EXPECT_EQ(shift_bits_for_key(key::f(n)), 0) << "F" << n;
    EXPECT_EQ(shift_bits_for_key(key::shift_f(n)), 0) << "Shift+F" << n;
    EXPECT_EQ(shift_bits_for_key(key::ctrl_f(n)), shift::ctrl) << "Ctrl+F" << n;
    EXPECT_EQ(shift_bits_for_key(key::alt_f(n)), shift::alt) << "Alt+F" << n;
  }
}

TEST(ShiftBitsForKey, EveryAltLetterAndCtrlLetter) {
  for (char c = 'a'; c <= 'z'; ++c) {
    const std::uint16_t plain = key_for_char(static_cast<std::uint8_t>(c));
    const auto ctrl_code = static_cast<std::uint16_t>((plain & 0xFF00) | (c - 'a' + 1));
    EXPECT_EQ(shift_bits_for_key(alt_key_for_char(static_cast<std::uint8_t>(c))), shift::alt) << c;
    EXPECT_EQ(shift_bits_for_key(ctrl_code), shift::ctrl) << c;
    EXPECT_EQ(shift_bits_for_key(plain), 0) << c;
  }
}

}  // namespace
