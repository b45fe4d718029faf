// The BIOS keyboard: 16-bit key codes (scan code x 256 + character code), the
// shift-state byte with its Insert toggle, key waiting and the console's read
// with echo. Keys come from a KeySource: the terminal, a key script, or a queue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/base.h"

namespace platform {

namespace key {
inline constexpr std::uint16_t enter = 0x1C0D;
inline constexpr std::uint16_t esc = 0x011B;
inline constexpr std::uint16_t backspace = 0x0E08;
inline constexpr std::uint16_t tab = 0x0F09;
inline constexpr std::uint16_t shift_tab = 0x0F00;
inline constexpr std::uint16_t home = 0x4700;
inline constexpr std::uint16_t up = 0x4800;
inline constexpr std::uint16_t pgup = 0x4900;
inline constexpr std::uint16_t left = 0x4B00;
inline constexpr std::uint16_t right = 0x4D00;
inline constexpr std::uint16_t end = 0x4F00;
inline constexpr std::uint16_t down = 0x5000;
inline constexpr std::uint16_t pgdn = 0x5100;
inline constexpr std::uint16_t ins = 0x5200;
inline constexpr std::uint16_t del = 0x5300;
inline constexpr std::uint16_t ctrl_c = 0x2E03;
// F1..F10 plain and with Shift, Ctrl, Alt (n from 1 to 10).
constexpr std::uint16_t f(int n) { return static_cast<std::uint16_t>((0x3A + n) << 8); }
constexpr std::uint16_t shift_f(int n) { return static_cast<std::uint16_t>((0x53 + n) << 8); }
constexpr std::uint16_t ctrl_f(int n) { return static_cast<std::uint16_t>((0x5D + n) << 8); }
constexpr std::uint16_t alt_f(int n) { return static_cast<std::uint16_t>((0x67 + n) << 8); }
}  // namespace key

namespace shift {
inline constexpr std::uint8_t ctrl = 0x04;
inline constexpr std::uint8_t alt = 0x08;
inline constexpr std::uint8_t insert = 0x80;
}  // namespace shift

// The key code a PC BIOS returns for a plain character typed on a US keyboard
// (letters, digits, punctuation, space, control characters): 'a' 0x1E61,
// 'A' 0x1E41, '\r' 0x1C0D, 0x01 (Ctrl+A) 0x1E01. 0 for bytes no key types.
std::uint16_t key_for_char(std::uint8_t c);
// Alt+character: 'x' or 'X' gives 0x2D00, digits 0x7800..0x8100. 0 when none.
std::uint16_t alt_key_for_char(std::uint8_t c);
// The Ctrl and Alt bits of the shift state that go with a key code.
std::uint8_t shift_bits_for_key(std::uint16_t code);

// Key names of the key script format: "Enter", "Esc", "F1", "Shift+F1",
// "Alt+X", "Ctrl+A", "Up", a single character, and quoted text ("some text",
// one key per character). Text is UTF-8: a character outside ASCII types
// its code page 437 byte. The keys, or a message that names the line and
// what is wrong on it.
Outcome<std::vector<std::uint16_t>> parse_key_script(std::string_view text);

// Largest key script read; a larger file is refused rather than read into
// memory (a device such as /dev/zero never ends).
inline constexpr std::size_t key_script_max_bytes = 16 * 1024 * 1024;
// Reads and parses the key script at path: a regular file of at most
// key_script_max_bytes. A directory, a device, a pipe or an unreadable file
// gives "cannot read the key script PATH: REASON".
Outcome<std::vector<std::uint16_t>> load_key_script(const std::string& path);

class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key; with wait false, nullopt when none is waiting. With wait
  // true, nullopt only when the source is used up for good.
  virtual std::optional<std::uint16_t> next_key(bool wait) = 0;
  // Peek: is a key waiting now (no wait)?
  virtual bool key_waiting() = 0;
  // The key waiting, left waiting, where the source can look ahead (keys in
  // memory); no_key_waiting when there is none. cannot_look_ahead: the key
  // must be taken to be seen (the terminal).
  static constexpr int no_key_waiting = -1;
  static constexpr int cannot_look_ahead = -2;
  virtual int peek_key() { return cannot_look_ahead; }
  // Why next_key(true) gave nothing: the message a run ends with.
  virtual std::string used_up_message() const {
    return "key script used up; no terminal to read keys from";
  }
};

// Keys from memory, for tests and key scripts.
class KeyQueue : public KeySource {
 public:
  KeyQueue() = default;
  explicit KeyQueue(std::vector<std::uint16_t> keys) : keys_(keys.begin(), keys.end()) {}
  void push(std::uint16_t code) { keys_.push_back(code); }
  // Each character of text as its key code.
  void type(std::string_view text);
  std::size_t left() const { return keys_.size(); }
  std::optional<std::uint16_t> next_key(bool wait) override;
  bool key_waiting() override { return !keys_.empty(); }
  int peek_key() override { return keys_.empty() ? no_key_waiting : keys_.front(); }

 private:
  std::deque<std::uint16_t> keys_;
};

class Console;

class Keyboard {
 public:
  Keyboard(std::unique_ptr<KeySource> source, Console& console);

  void set_source(std::unique_ptr<KeySource> source) { source_ = std::move(source); }
  // A key the machine acts on itself, which no program sees (Ctrl+F4 puts
  // the next disk of a set in its drive): the hook is given every key read
  // and answers true when it took it. Empty: every key goes to the program.
  void set_machine_key(std::function<bool(std::uint16_t)> hook) { machine_key_ = std::move(hook); }
  KeySource& source() { return *source_; }

  // Blocking read of one key code (int 16h, function 0). Shows the screen
  // first. A used-up source with no terminal ends the program with a message.
  std::uint16_t read_key();
  // Is a key waiting (int 16h, function 1)? Does not take it.
  bool key_waiting();
  // DOS's break check between the lines of a batch file: true when the key
  // waiting is Ctrl+C, which is then taken; any other key stays waiting.
  bool take_waiting_ctrl_c();
  // The same check while a long command works (long_work_tick): a source
  // that can look ahead gives up no other key for it.
  bool take_typed_ahead_ctrl_c();
  // The shift-state byte: Ctrl/Alt bits of the key just read, Insert toggle.
  std::uint8_t shift_state() const { return shift_state_; }

  // Console read of one character with echo at the cursor: an extended key
  // gives 0 and then its scan code at the next call. Ctrl+C ends the run as
  // DOS does there: "^C" shown, the clean-up of an ending signal (SIGINT).
  int read_char_echo();
  // Console read without echo, same rule for extended keys.
  int read_char();

  // At a console read (DOS's character input with echo, the cooked line):
  // Ctrl+C shows "^C" and ends the run with the clean-up of SIGINT. Other
  // codes return.
  void end_run_at_ctrl_c(std::uint16_t code);

 private:
  std::unique_ptr<KeySource> source_;
  Console& console_;
  std::uint8_t shift_state_ = 0;
  std::optional<std::uint8_t> pending_scan_;
  // A key the break check took from the source and left waiting.
  std::optional<std::uint16_t> held_key_;
  std::function<bool(std::uint16_t)> machine_key_;
  // The source's next key that is not the machine's own.
  std::optional<std::uint16_t> next_from_source(bool wait);
};

}  // namespace platform
