// Key decoding: the bytes a terminal sends, read through curses on a
// pseudo-terminal, give the BIOS key codes; and the decoder's handling of
// what follows an Esc, fed input by input.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/console/console.h"
#include "platform/terminal/key_decoder.h"
#include "platform/console/keyboard.h"
#include "platform/terminal/terminal_backend.h"
#include "tests/support/vterm_terminal.h"

#define NCURSES_NOMACROS
#include <curses.h>

namespace {

using namespace std::chrono_literals;
using platform::CursesInput;
namespace key = platform::key;

// The longest wait for typed bytes to come through: it bounds a failure
// only, and is long for a loaded machine.
constexpr std::chrono::milliseconds key_wait = 5s;

std::string hex(std::uint16_t code) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", code);
  return text;
}

std::string describe(const std::vector<std::uint16_t>& codes) {
  std::string out = "{";
  for (auto c : codes) out += " " + hex(c);
  return out + " }";
}

std::string printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1B) {
      out += "\\e";
    } else if (c < 0x20 || c >= 0x7F) {
      char text[8];
      std::snprintf(text, sizeof text, "\\x%02X", c);
      out += text;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The terminal backend reading keys from the slave side of a pseudo-terminal
// that the test types on.
class TerminalKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = platform::open_terminal_on(console_, terminal_.slave_fd(), terminal_.slave_fd(),
                                             "xterm-256color");
    ASSERT_TRUE(opened) << opened.error;
    backend_ = std::move(*opened);
  }

  // Keys decoded until `until` arrives (included), or until nothing has come
  // for `quiet`; never longer than key_wait.
  std::vector<std::uint16_t> read_keys(std::optional<std::uint16_t> until,
                                       std::chrono::milliseconds quiet = 300ms) {
    std::vector<std::uint16_t> codes;
    const auto give_up = std::chrono::steady_clock::now() + key_wait;
    auto last = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < give_up) {
      if (auto code = backend_->next_key(false)) {
        codes.push_back(*code);
        last = std::chrono::steady_clock::now();
        if (until && *code == *until) break;
        continue;
      }
      if (!until && std::chrono::steady_clock::now() - last > quiet) break;
      std::this_thread::sleep_for(2ms);
    }
    return codes;
  }

  // Waits until bytes typed on the terminal can be read on its slave side.
  // A quiet time counted from then is quiet for the backend too, however
  // long the bytes took to come through the pseudo-terminal.
  bool typed_bytes_arrived() {
    pollfd p{terminal_.slave_fd(), POLLIN, 0};
    return poll(&p, 1, static_cast<int>(key_wait.count())) == 1;
  }

  testing_support::VtermTerminal terminal_;
  platform::Console console_;
  std::unique_ptr<platform::TerminalBackend> backend_;
};

struct KeyRow {
  std::string bytes;
  std::vector<std::uint16_t> codes;
  // What the bytes mean depends on nothing following them soon (a lone Esc,
  // a sequence cut short): the next key is typed after a pause.
  bool pause_after = false;
};

// '/', typed after each row's bytes: it must come through as itself, so no
// byte of the row was left over or swallowed it.
constexpr std::uint16_t marker = 0x352F;

TEST_F(TerminalKeys, TerminalBytesGiveBiosKeyCodes) {
  const std::vector<KeyRow> rows = {
      {"\r", {key::enter}},
      {"\n", {key::enter}},
      {"\x1b", {key::esc}, true},
      {"\x1b\x1b", {key::esc, key::esc}, true},
      {"\x7f", {key::backspace}},
      {"\x08", {key::backspace}},
      {"\t", {key::tab}},
      {"\x1b[Z", {key::shift_tab}},
      {"\x1bOA", {key::up}},
      {"\x1bOB", {key::down}},
      {"\x1bOC", {key::right}},
      {"\x1bOD", {key::left}},
      {"\x1b[A", {key::up}},
      {"\x1b[B", {key::down}},
      {"\x1b[C", {key::right}},
      {"\x1b[D", {key::left}},
      {"\x1b[1;2A", {key::up}},  // Shift+Up: the BIOS gives plain Up
      {"\x1b[1;5D", {0x7300}},   // Ctrl+Left
      {"\x1b[1;5C", {0x7400}},   // Ctrl+Right
      {"\x1bOH", {key::home}},
      {"\x1b[H", {key::home}},
      {"\x1b[1~", {key::home}},
      {"\x1b[7~", {key::home}},
      {"\x1bOF", {key::end}},
      {"\x1b[F", {key::end}},
      {"\x1b[4~", {key::end}},
      {"\x1b[5~", {key::pgup}},
      {"\x1b[6~", {key::pgdn}},
      {"\x1b[2~", {key::ins}},
      {"\x1b[3~", {key::del}},
      {"\x1bOP", {key::f(1)}},
      {"\x1bOQ", {key::f(2)}},
      {"\x1bOR", {key::f(3)}},
      {"\x1bOS", {key::f(4)}},
      {"\x1b[11~", {key::f(1)}},
      {"\x1b[[A", {key::f(1)}},
      {"\x1b[15~", {key::f(5)}},
      {"\x1b[17~", {key::f(6)}},
      {"\x1b[18~", {key::f(7)}},
      {"\x1b[19~", {key::f(8)}},
      {"\x1b[20~", {key::f(9)}},
      {"\x1b[21~", {key::f(10)}},
      {"\x1b[1;2P", {key::shift_f(1)}},
      {"\x1b[21;2~", {key::shift_f(10)}},
      {"\x1b[1;5P", {key::ctrl_f(1)}},
      {"\x1b[21;5~", {key::ctrl_f(10)}},
      {"\x1b[1;3P", {key::alt_f(1)}},
      {"\x1b[21;3~", {key::alt_f(10)}},
      {"\x1b\x1bOP", {key::alt_f(1)}},  // Alt as an Esc prefix to F1
      {"\x1bOM", {key::enter}},          // keypad Enter
      {"\x01", {0x1E01}},                // Ctrl+A
      {"\x1a", {0x2C1A}},                // Ctrl+Z
      {"\x1bx", {0x2D00}},               // Alt+X
      {"\x1bX", {0x2D00}},
      {"\x1b" "1", {0x7800}},            // Alt+1
      {"\x1bO", {0x1800}, true},         // Alt+O: no sequence follows
      {"a", {0x1E61}},
      {"A", {0x1E41}},
      {"z", {0x2C7A}},
      {"1", {0x0231}},
      {" ", {0x3920}},
      {"\xc3\xa9", {0x0082}},  // e acute typed: its code page 437 byte
      // Unknown or cut short: dropped whole.
      {"\x1b[99~", {}},
      {"\x1b[1;5A", {}},  // Ctrl+Up: the standard BIOS read has no code
      {"\x1b[23~", {}},   // F11: likewise
      {"\x1b[?1;2c", {}},
      {"\x1bO5Z", {}},
      {"\x1b[1;", {}, true},
      {"\x1b[1234567890123456789012345678901234567890~", {}},
      {"\x1b[" + std::string(3000, '1') + "A", {}},
      // What terminals report, never typed: control strings, mouse reports.
      {"\x1b]0;a title\x07", {}},
      {"\x1b]11;rgb:0000/0000/0000\x1b\\", {}},
      {"\x1bP1$r0m\x1b\\", {}},
      {"\x1b_Gi=31;OK\x1b\\", {}},
      {"\x1b^a note\x1b\\", {}},
      {"\x1bXsos\x1b\\", {}},
      {"\x1b[M !!", {}},
      {"\x1b[M`~~", {}},
      {"\x1b[<0;10;5M", {}},
      {"\x1b[<0;10;5m", {}},
      {"\x1b[<64;120;40M", {}},
      // Alt+Shift+P and Alt+Shift+X begin no string unless one is ended.
      {"\x1bP", {0x1900}, true},
      {"\x1bXab", {0x2D00, 0x1E61, 0x3062}},
  };
  for (const KeyRow& row : rows) {
    std::vector<std::uint16_t> got;
    if (row.pause_after) {
      terminal_.send(row.bytes);
      EXPECT_TRUE(typed_bytes_arrived()) << "bytes \"" << printable(row.bytes) << "\"";
      got = read_keys(std::nullopt);
      terminal_.send("/");
      auto rest = read_keys(marker);
      got.insert(got.end(), rest.begin(), rest.end());
    } else {
      terminal_.send(row.bytes + "/");
      got = read_keys(marker);
    }
    auto expected = row.codes;
    expected.push_back(marker);
    EXPECT_EQ(got, expected) << "bytes \"" << printable(row.bytes) << "\" gave " << describe(got)
                             << ", expected " << describe(expected);
  }
}

TEST_F(TerminalKeys, KeyWaitingKeepsTheKeyForTheNextRead) {
  EXPECT_FALSE(backend_->key_waiting());
  terminal_.send("\x1b[5~");
  bool waiting = false;
  const auto give_up = std::chrono::steady_clock::now() + key_wait;
  while (!waiting && std::chrono::steady_clock::now() < give_up) {
    waiting = backend_->key_waiting();
    if (!waiting) std::this_thread::sleep_for(2ms);
  }
  ASSERT_TRUE(waiting);
  EXPECT_TRUE(backend_->key_waiting());
  EXPECT_EQ(backend_->next_key(false), std::optional<std::uint16_t>(key::pgup));
  EXPECT_FALSE(backend_->key_waiting());
  EXPECT_EQ(backend_->next_key(false), std::nullopt);
}

TEST_F(TerminalKeys, NoKeysOnceRestored) {
  backend_->restore();
  // The terminal reads lines again: the key is readable once its line ends.
  terminal_.send("a\r");
  EXPECT_TRUE(typed_bytes_arrived());
  EXPECT_EQ(backend_->next_key(true), std::nullopt);
}

// The decoder fed input by input, as curses hands it over when the bytes of
// a sequence arrive too far apart for curses to put them together.
struct DecoderRow {
  std::string name;
  std::vector<CursesInput> inputs;  // the first, then what follows within the wait
  std::optional<std::uint16_t> code;
  std::optional<CursesInput> pending;  // read ahead: the start of the next key
};

CursesInput ch(char32_t c) { return {false, static_cast<std::uint32_t>(c)}; }
CursesInput fkey(int k) { return {true, static_cast<std::uint32_t>(k)}; }

TEST(KeyDecoder, WhatFollowsAnEscDecidesTheKey) {
  const std::vector<DecoderRow> rows = {
      {"lone Esc", {ch(0x1B)}, key::esc, std::nullopt},
      {"CSI A in pieces", {ch(0x1B), ch('['), ch('A')}, key::up, std::nullopt},
      {"SS3 P in pieces", {ch(0x1B), ch('O'), ch('P')}, key::f(1), std::nullopt},
      {"CSI 2 1 ; 5 ~ in pieces",
       {ch(0x1B), ch('['), ch('2'), ch('1'), ch(';'), ch('5'), ch('~')}, key::ctrl_f(10),
       std::nullopt},
      {"Linux console F5", {ch(0x1B), ch('['), ch('['), ch('E')}, key::f(5), std::nullopt},
      {"Alt+x", {ch(0x1B), ch('x')}, 0x2D00, std::nullopt},
      {"Alt+[ has no code", {ch(0x1B), ch('[')}, std::nullopt, std::nullopt},
      {"Esc then Esc", {ch(0x1B), ch(0x1B)}, key::esc, ch(0x1B)},
      {"Esc then resize", {ch(0x1B), fkey(KEY_RESIZE)}, key::esc, fkey(KEY_RESIZE)},
      {"Esc then F2 is Alt+F2", {ch(0x1B), fkey(KEY_F(2))}, key::alt_f(2), std::nullopt},
      {"Esc then Up: no Alt+Up", {ch(0x1B), fkey(KEY_UP)}, std::nullopt, std::nullopt},
      {"sequence cut by a key", {ch(0x1B), ch('['), ch('1'), fkey(KEY_F(3))}, std::nullopt,
       fkey(KEY_F(3))},
      {"sequence cut by Esc", {ch(0x1B), ch('['), ch(0x1B)}, std::nullopt, ch(0x1B)},
      {"sequence cut by CR", {ch(0x1B), ch('['), ch('2'), ch('\r')}, std::nullopt, ch('\r')},
      {"unknown final", {ch(0x1B), ch('['), ch('5'), ch('x')}, std::nullopt, std::nullopt},
      {"curses key code", {fkey(KEY_F(13))}, key::shift_f(1), std::nullopt},
      {"character", {ch('q')}, 0x1071, std::nullopt},
      {"byte no key types", {ch(0x263A)}, std::nullopt, std::nullopt},
      {"OSC cut short by a pause", {ch(0x1B), ch(']'), ch('1'), ch('1')}, std::nullopt,
       std::nullopt},
      {"OSC ended by a curses key", {ch(0x1B), ch(']'), ch('x'), fkey(KEY_F(3))}, std::nullopt,
       fkey(KEY_F(3))},
      {"OSC in its C1 form", {ch(0x9D), ch('0'), ch(';'), ch('t'), ch(0x9C)}, std::nullopt,
       std::nullopt},
      {"DCS in its C1 form", {ch(0x90), ch('q'), ch(0x1B), ch('\\')}, std::nullopt, std::nullopt},
      {"CSI in its C1 form", {ch(0x9B), ch('A')}, key::up, std::nullopt},
      {"DCS without its end was Alt+P", {ch(0x1B), ch('P'), ch('a')}, 0x1900, ch('a')},
      {"SGR report after curses' KEY_MOUSE",
       {fkey(KEY_MOUSE), ch('0'), ch(';'), ch('1'), ch('0'), ch(';'), ch('5'), ch('m')},
       std::nullopt, std::nullopt},
      {"X10 report after curses' KEY_MOUSE", {fkey(KEY_MOUSE), ch(' '), ch('!'), ch('!')},
       std::nullopt, std::nullopt},
  };
  for (const DecoderRow& row : rows) {
    platform::KeyDecoder decoder;
    std::deque<CursesInput> rest(row.inputs.begin() + 1, row.inputs.end());
    const auto code = decoder.decode(row.inputs.front(), [&rest]() -> std::optional<CursesInput> {
      if (rest.empty()) return std::nullopt;
      const CursesInput next = rest.front();
      rest.pop_front();
      return next;
    });
    EXPECT_EQ(code, row.code) << row.name << ": got " << (code ? hex(*code) : "none");
    EXPECT_EQ(decoder.take_pending(), row.pending) << row.name;
    EXPECT_TRUE(rest.empty()) << row.name << ": " << rest.size() << " inputs not read";
  }
}

TEST(KeyDecoder, SequenceTooLongIsReadToItsEndAndDropped) {
  for (int digits : {100, 5000, 60000}) {
    platform::KeyDecoder decoder;
    std::deque<CursesInput> rest{ch('[')};
    for (int i = 0; i < digits; ++i) rest.push_back(ch('1'));
    rest.push_back(ch('~'));
    rest.push_back(ch('a'));
    const auto code = decoder.decode(ch(0x1B), [&rest]() -> std::optional<CursesInput> {
      if (rest.empty()) return std::nullopt;
      const CursesInput next = rest.front();
      rest.pop_front();
      return next;
    });
    EXPECT_EQ(code, std::nullopt) << digits << " digits";
    ASSERT_EQ(rest.size(), 1u) << digits << " digits: the sequence was not read to its final byte";
    EXPECT_EQ(rest.front(), ch('a')) << digits << " digits";
    EXPECT_EQ(decoder.take_pending(), std::nullopt) << digits << " digits";
  }
}

struct CursesKeyRow {
  int curses_key;
  std::uint16_t code;
};

// Terminals whose description names the keys differently reach the decoder
// as curses key codes rather than taught sequences.
TEST(KeyDecoder, CursesKeyCodes) {
  const std::vector<CursesKeyRow> rows = {
      {KEY_UP, key::up},        {KEY_DOWN, key::down},     {KEY_LEFT, key::left},
      {KEY_RIGHT, key::right},  {KEY_HOME, key::home},     {KEY_END, key::end},
      {KEY_PPAGE, key::pgup},   {KEY_NPAGE, key::pgdn},    {KEY_IC, key::ins},
      {KEY_DC, key::del},       {KEY_BTAB, key::shift_tab}, {KEY_BACKSPACE, key::backspace},
      {KEY_ENTER, key::enter},  {KEY_SLEFT, key::left},    {KEY_SR, key::up},
      {KEY_A1, key::home},      {KEY_C3, key::pgdn},       {KEY_F(1), key::f(1)},
      {KEY_F(10), key::f(10)},  {KEY_F(11), 0},            {KEY_F(12), 0},
      {KEY_F(13), key::shift_f(1)}, {KEY_F(22), key::shift_f(10)},
      {KEY_F(25), key::ctrl_f(1)},  {KEY_F(34), key::ctrl_f(10)},
      {KEY_F(37), key::ctrl_f(1)},  {KEY_F(49), key::alt_f(1)},
      {KEY_F(58), key::alt_f(10)},  {KEY_F(59), 0},         {KEY_MOUSE, 0},
      {KEY_RESIZE, 0},
  };
  for (const CursesKeyRow& row : rows) {
    EXPECT_EQ(platform::key_for_curses(row.curses_key), row.code)
        << "curses key " << row.curses_key << ": got " << hex(platform::key_for_curses(row.curses_key))
        << ", expected " << hex(row.code);
  }
}

// curses keeps one key per sequence, and waits after a sequence that is the
// start of a longer one: every taught sequence must be unique and no prefix
// of another.
TEST(KeyDecoder, TaughtSequencesAreUniqueAndPrefixFree) {
  const auto sequences = platform::escape_sequences();
  std::set<std::string> seen;
  for (const auto& s : sequences) {
    EXPECT_TRUE(seen.insert(s.bytes).second) << "taught twice: " << printable(s.bytes);
    EXPECT_NE(s.code, 0) << printable(s.bytes);
  }
  for (const auto& a : sequences) {
    for (const auto& b : sequences) {
      if (&a != &b && b.bytes.size() > a.bytes.size()) {
        EXPECT_NE(b.bytes.compare(0, a.bytes.size(), a.bytes), 0)
            << printable(a.bytes) << " is the start of " << printable(b.bytes);
      }
    }
  }
}

}  // namespace
