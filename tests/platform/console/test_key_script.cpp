// The key script format: key names, single characters, quoted text, comments.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console/keyboard.h"

namespace {

using platform::parse_key_script;
namespace key = platform::key;
using Keys = std::vector<std::uint16_t>;

std::string show(const Keys& keys) {
  std::string out;
  char buf[8];
  for (std::uint16_t k : keys) {
    std::snprintf(buf, sizeof buf, "%04X ", k);
    out += buf;
  }
  return out;
}

struct ScriptCase {
  const char* text;
  Keys keys;
};

TEST(ParseKeyScript, GivesTheKeysInOrder) {
  const ScriptCase cases[] = {
      {"C Enter 2 Enter Down Esc Alt+X \"some text\"",
       {0x2E43, key::enter, 0x0332, key::enter, key::down, key::esc, 0x2D00, 0x1F73, 0x186F,
        0x326D, 0x1265, 0x3920, 0x1474, 0x1265, 0x2D78, 0x1474}},
      {"enter ENTER eNtEr Return", {key::enter, key::enter, key::enter, key::enter}},
      {"Tab Shift+Tab Backspace Space Esc Escape",
       {key::tab, key::shift_tab, key::backspace, 0x3920, key::esc, key::esc}},
      {"Home End PgUp PgDn Ins Del Up Down Left Right",
       {key::home, key::end, key::pgup, key::pgdn, key::ins, key::del, key::up, key::down,
        key::left, key::right}},
      {"PageUp PageDown Insert Delete", {key::pgup, key::pgdn, key::ins, key::del}},
      {"F1 F10 f5 Shift+F1 Shift+F10 Ctrl+F1 Ctrl+F10 Alt+F1 alt+f10",
       {0x3B00, 0x4400, 0x3F00, 0x5400, 0x5D00, 0x5E00, 0x6700, 0x6800, 0x7100}},
      // Ctrl+letter is the letter's key, also where the byte is Backspace's.
      {"Ctrl+A ctrl+z Ctrl+H Ctrl+M Ctrl+Enter", {0x1E01, 0x2C1A, 0x2308, 0x320D, 0x1C0A}},
      {"Ctrl+Left Ctrl+Right Ctrl+Home Ctrl+End Ctrl+PgUp Ctrl+PgDn",
       {0x7300, 0x7400, 0x7700, 0x7500, 0x8400, 0x7600}},
      {"Alt+1 Alt+0 Alt+- Alt+= Alt+a ALT+Z", {0x7800, 0x8100, 0x8200, 0x8300, 0x1E00, 0x2C00}},
      // Single characters stand for themselves, case kept.
      {"a A 1 ! ~ +", {0x1E61, 0x1E41, 0x0231, 0x0221, 0x297E, 0x0D2B}},
      {"\"a\\\"b\\\\c\"", {0x1E61, 0x2822, 0x3062, 0x2B5C, 0x2E63}},
      {"\"a b\"", {0x1E61, 0x3920, 0x3062}},
      {"\"\"", {}},
      {"\"#1\" # a comment \"x\"", {0x0423, 0x0231}},
      {"# only a comment\nEnter   # after a key\n\n  \tEsc\n", {key::enter, key::esc}},
      {"Enter\r\nEsc\r\n", {key::enter, key::esc}},
      {"\"ab\"#comment right after", {0x1E61, 0x3062}},
      // Text outside ASCII types its code page 437 byte with scan code 0.
      {"\"caf\xC3\xA9\" \xC3\xA9 \xE2\x95\x94 \xE2\x98\xBA",
       {0x2E63, 0x1E61, 0x2166, 0x0082, 0x0082, 0x00C9, 0x0001}},
      {"\"\xC2\xA3\xCE\xB2\xE2\x96\x91\"", {0x009C, 0x00E1, 0x00B0}},
      {"\xEF\xBB\xBF" "Enter Esc", {key::enter, key::esc}},  // a leading byte order mark
      {"", {}},
  };
  for (const ScriptCase& c : cases) {
    Keys keys;
    const auto parsed = parse_key_script(c.text);
    EXPECT_TRUE(parsed) << c.text << ": " << parsed.error;
    keys = parsed.value;
    EXPECT_EQ(keys, c.keys) << c.text << "\n got " << show(keys) << "\n want " << show(c.keys);
  }
}

struct ErrorCase {
  const char* text;
  const char* message_part;
};

TEST(ParseKeyScript, NamesTheBadTokenAndItsLine) {
  const ErrorCase cases[] = {
      {"Enter Foo", "line 1: unknown key name \"Foo\""},
      {"F11", "unknown key name \"F11\""},
      {"F0", "unknown key name \"F0\""},
      {"Shift+F", "unknown key name \"Shift+F\""},
      {"Ctrl+1", "unknown key name \"Ctrl+1\""},
      {"Alt+[", "unknown key name \"Alt+[\""},
      {"Ctrl+", "unknown key name \"Ctrl+\""},
      {"Enter#x", "unknown key name \"Enter#x\""},
      {"Enter\nEsc\n  Bogus Enter", "line 3: unknown key name \"Bogus\""},
      {"\"abc", "line 1: quoted text not closed: \"abc"},
      {"\"ab\ncd\"", "line 1: quoted text not closed: \"ab"},
      {"\"a\\nb\"", "unknown escape"},
      {"\"ab\"c", "a blank must follow the quoted text \"ab\""},
      {"\"caf\xC3\"", "not UTF-8 text in \"caf"},
      {"\"\xC0\xA9\"", "not UTF-8 text"},          // overlong form of ')'
      {"\"\xED\xA0\x80\"", "not UTF-8 text"},      // a surrogate
      {"\"\xE2\x82\xAC\"", "no key types U+20AC"},  // the euro sign: not on the PC
      {"\xE2\x82\xAC", "unknown key name"},
      {"\xC3", "unknown key name"},
  };
  for (const ErrorCase& c : cases) {
    const auto parsed = parse_key_script(c.text);
    EXPECT_FALSE(parsed) << c.text;
    EXPECT_NE(parsed.error.find(c.message_part), std::string::npos)
        << c.text << "\n error: " << parsed.error << "\n want: " << c.message_part;
    EXPECT_TRUE(parsed.value.empty()) << c.text << ": keys given with the failure";
  }
}

}  // namespace
