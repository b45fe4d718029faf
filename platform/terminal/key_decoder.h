// From what curses reads on a terminal to the BIOS key codes a PC returns:
// characters, curses function key codes, the escape sequences taught to
// curses on top of the terminal description, and the Esc prefix that Alt
// arrives as. Pure mapping: nothing here touches the terminal.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace platform {

// One read from curses: a character as get_wch gives it, or a function key
// code (KEY_UP, KEY_F(13), KEY_RESIZE, or a taught code).
struct CursesInput {
  bool is_key = false;
  std::uint32_t value = 0;
  friend bool operator==(const CursesInput&, const CursesInput&) = default;
};

// An escape sequence a terminal sends for a key, and that key's BIOS code.
struct EscapeSequence {
  std::string bytes;
  std::uint16_t code = 0;
};

// The sequences of the common terminals (CSI and SS3 forms of the cursor
// keys, vt220 and xterm function keys with their Shift/Ctrl/Alt modifier
// forms, the Linux console's F1-F5, rxvt's modified keys). Key code
// taught_key_base + i stands for sequence i where the terminal description
// gives that sequence a code or meaning of its own. Built at the first use.
std::span<const EscapeSequence> escape_sequences();
inline constexpr int taught_key_base = 0x4000;

// The BIOS code of a known escape sequence (Esc included); 0 when unknown.
std::uint16_t key_for_sequence(std::string_view bytes);
// The BIOS code of a curses function key code; 0 for keys a PC's standard
// keyboard read does not report. xterm numbers its modified function keys
// past F12: F13-F24 Shift, F25-F36 Ctrl, F37-F48 Ctrl+Shift, F49-F60 Alt.
std::uint16_t key_for_curses(int curses_key);
// The BIOS code of a character from the terminal: CR and LF give Enter, DEL
// and BS Backspace, other ASCII the US keyboard's key, and a non-ASCII
// character its code page 437 byte with scan code 0 (as Alt+keypad entry
// gives it). 0 when no key types it.
std::uint16_t key_for_terminal_char(char32_t c);

// Turns the reads that make up one key into its BIOS code. An Esc is told
// apart from Alt+key and from an escape sequence by what follows it within
// a short wait; a sequence that is unknown or cut short is dropped whole, and
// so are what terminals send that no key is: control strings (OSC, DCS, APC,
// PM, SOS up to their terminator BEL or ST), mouse reports (X10 and SGR) and
// sequences too long for any key.
class KeyDecoder {
 public:
  // Reads what follows an Esc, waiting briefly; nullopt when nothing came.
  using ReadFollowing = std::function<std::optional<CursesInput>()>;

  // The key that begins with first; nullopt when the reads give no key.
  std::optional<std::uint16_t> decode(CursesInput first, const ReadFollowing& following);
  // An input read ahead while decoding that begins the next key; call until
  // nullopt before reading the terminal again.
  std::optional<CursesInput> take_pending();

 private:
  std::optional<CursesInput> next_input();
  void hand_back(CursesInput input) { pending_.push_front(input); }
  std::optional<std::uint16_t> decode_escape();
  std::optional<std::uint16_t> decode_sequence(std::string bytes);
  std::optional<std::uint16_t> drop_control_string(char32_t introducer);
  std::optional<std::uint16_t> drop_mouse_report_after_curses();
  void drop_inputs(int count);

  // Inputs read ahead, in the order they came; read before the terminal.
  std::deque<CursesInput> pending_;
  const ReadFollowing* following_ = nullptr;  // during decode() only
};

}  // namespace platform
