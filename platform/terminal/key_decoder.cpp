#include "platform/terminal/key_decoder.h"

#include <array>
#include <vector>

#include "platform/base/base.h"
#include "platform/console/console.h"

// For the KEY_ codes only; the function-like macros would clash with C++.
#define NCURSES_NOMACROS
#include <curses.h>

namespace platform {
namespace {

// A cursor or function key with the codes of its Shift, Ctrl and Alt forms
// as the standard BIOS keyboard read gives them; 0 where it gives none
// (Ctrl+Up, Alt+Left and the like only exist on the enhanced read).
struct KeyForms {
  std::uint16_t plain;
  std::uint16_t shifted;
  std::uint16_t ctrl;
  std::uint16_t alt;
};

constexpr KeyForms up{key::up, key::up, 0, 0};
constexpr KeyForms down{key::down, key::down, 0, 0};
constexpr KeyForms left{key::left, key::left, 0x7300, 0};
constexpr KeyForms right{key::right, key::right, 0x7400, 0};
constexpr KeyForms home{key::home, key::home, 0x7700, 0};
constexpr KeyForms end{key::end, key::end, 0x7500, 0};
constexpr KeyForms pgup{key::pgup, key::pgup, 0x8400, 0};
constexpr KeyForms pgdn{key::pgdn, key::pgdn, 0x7600, 0};
constexpr KeyForms ins{key::ins, key::ins, 0, 0};
constexpr KeyForms del{key::del, key::del, 0, 0};

constexpr KeyForms function_key(int n) {
  return {key::f(n), key::shift_f(n), key::ctrl_f(n), key::alt_f(n)};
}

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4).
std::uint16_t with_modifier(const KeyForms& k, int modifier) {
  switch (modifier) {
    case 2: return k.shifted;
    case 3:
    case 4: return k.alt;
    case 5:
    case 6: return k.ctrl;
    default: return 0;  // Ctrl+Alt: the BIOS gives these keys no code
  }
}

// Keys whose sequences end in a letter: CSI A..D, H, F and SS3 A..D, H, F, P..S.
struct LetterKey {
  char final;
  KeyForms forms;
  bool plain_csi;  // CSI P..S without parameters are not keys
};

std::vector<EscapeSequence> build_escape_sequences() {
  std::vector<EscapeSequence> out;
  const std::string esc = "\x1b";
  auto add = [&out](std::string bytes, std::uint16_t code) {
    if (code != 0) out.push_back({std::move(bytes), code});
  };

  const std::array<LetterKey, 10> letter_keys{{
      {'A', up, true},
      {'B', down, true},
      {'C', right, true},
      {'D', left, true},
      {'H', home, true},
      {'F', end, true},
      {'P', function_key(1), false},
      {'Q', function_key(2), false},
      {'R', function_key(3), false},
      {'S', function_key(4), false},
  }};
  for (const LetterKey& k : letter_keys) {
    if (k.plain_csi) add(esc + "[" + k.final, k.forms.plain);
    add(esc + "O" + k.final, k.forms.plain);
    for (int m = 2; m <= 8; ++m) {
      add(esc + "[1;" + std::to_string(m) + k.final, with_modifier(k.forms, m));
      add(esc + "O" + std::to_string(m) + k.final, with_modifier(k.forms, m));
    }
  }

  // vt220 keys: CSI number ~, with xterm's ;modifier and rxvt's $ (Shift),
  // ^ (Ctrl) and @ (Ctrl+Shift) endings.
  struct TildeKey {
    int number;
    KeyForms forms;
  };
  const std::array<TildeKey, 18> tilde_keys{{
      {1, home},  {2, ins},   {3, del},   {4, end},   {5, pgup},  {6, pgdn},
      {7, home},  {8, end},   {11, function_key(1)},  {12, function_key(2)},
      {13, function_key(3)},  {14, function_key(4)},  {15, function_key(5)},
      {17, function_key(6)},  {18, function_key(7)},  {19, function_key(8)},
      {20, function_key(9)},  {21, function_key(10)},
  }};
  for (const TildeKey& k : tilde_keys) {
    const std::string number = std::to_string(k.number);
    add(esc + "[" + number + "~", k.forms.plain);
    for (int m = 2; m <= 8; ++m) {
      add(esc + "[" + number + ";" + std::to_string(m) + "~", with_modifier(k.forms, m));
    }
    add(esc + "[" + number + "$", k.forms.shifted);
    add(esc + "[" + number + "^", k.forms.ctrl);
    add(esc + "[" + number + "@", k.forms.ctrl);
  }

  // rxvt's Shift and Ctrl cursor keys.
  const std::array<std::pair<char, KeyForms>, 4> rxvt_arrows{{
      {'a', up}, {'b', down}, {'c', right}, {'d', left}}};
  for (const auto& [final, forms] : rxvt_arrows) {
    add(esc + "[" + final, forms.shifted);
    add(esc + "O" + final, forms.ctrl);
  }

  // The Linux console's F1-F5.
  for (int n = 1; n <= 5; ++n) {
    add(esc + "[[" + static_cast<char>('A' + n - 1), key::f(n));
  }

  add(esc + "[Z", key::shift_tab);

  // The numeric keypad in application mode. The standard BIOS read gives
  // keypad Enter and / the codes of the main keys.
  add(esc + "OM", key::enter);
  add(esc + "Oj", 0x372A);
  add(esc + "Ok", 0x4E2B);
  add(esc + "Om", 0x4A2D);
  add(esc + "On", 0x532E);
  add(esc + "Oo", 0x352F);
  constexpr std::array<std::uint8_t, 10> keypad_digit_scans{0x52, 0x4F, 0x50, 0x51, 0x4B,
                                                            0x4C, 0x4D, 0x47, 0x48, 0x49};
  for (int d = 0; d <= 9; ++d) {
    add(esc + "O" + static_cast<char>('p' + d),
        static_cast<std::uint16_t>(keypad_digit_scans[static_cast<std::size_t>(d)] << 8 |
                                   ('0' + d)));
  }
  return out;
}

std::uint16_t key_for_function_number(int n) {
  if (n >= 1 && n <= 10) return key::f(n);
  if (n >= 13 && n <= 22) return key::shift_f(n - 12);
  if (n >= 25 && n <= 34) return key::ctrl_f(n - 24);
  if (n >= 37 && n <= 46) return key::ctrl_f(n - 36);  // Ctrl+Shift: as Ctrl
  if (n >= 49 && n <= 58) return key::alt_f(n - 48);
  return 0;  // F11, F12 and their forms: enhanced read only
}

}  // namespace

std::span<const EscapeSequence> escape_sequences() {
  static const std::vector<EscapeSequence> sequences = build_escape_sequences();
  return sequences;
}

std::uint16_t key_for_sequence(std::string_view bytes) {
  for (const EscapeSequence& s : escape_sequences()) {
    if (s.bytes == bytes) return s.code;
  }
  return 0;
}

std::uint16_t key_for_curses(int curses_key) {
  const auto taught = escape_sequences();
  if (curses_key >= taught_key_base &&
      curses_key < taught_key_base + static_cast<int>(taught.size())) {
    return taught[static_cast<std::size_t>(curses_key - taught_key_base)].code;
  }
  if (curses_key >= KEY_F(1) && curses_key <= KEY_F(63)) {
    return key_for_function_number(curses_key - KEY_F0);
  }
  switch (curses_key) {
    case KEY_UP: case KEY_SR: return key::up;
    case KEY_DOWN: case KEY_SF: return key::down;
    case KEY_LEFT: case KEY_SLEFT: return key::left;
    case KEY_RIGHT: case KEY_SRIGHT: return key::right;
    case KEY_HOME: case KEY_SHOME: case KEY_A1: case KEY_FIND: return key::home;
    case KEY_END: case KEY_SEND: case KEY_C1: case KEY_SELECT: return key::end;
    case KEY_PPAGE: case KEY_SPREVIOUS: case KEY_A3: return key::pgup;
    case KEY_NPAGE: case KEY_SNEXT: case KEY_C3: return key::pgdn;
    case KEY_IC: case KEY_SIC: return key::ins;
    case KEY_DC: case KEY_SDC: return key::del;
    case KEY_BTAB: return key::shift_tab;
    case KEY_BACKSPACE: return key::backspace;
    case KEY_ENTER: return key::enter;
    default: return 0;
  }
}

std::uint16_t key_for_terminal_char(char32_t c) {
  switch (c) {
    case U'\r':
    case U'\n': return key::enter;
    case 0x08:
    case 0x7F: return key::backspace;
    default: break;
  }
  if (c < 0x80) return key_for_char(static_cast<std::uint8_t>(c));
  const auto byte = unicode_to_cp437(c);
  if (!byte || *byte < 0x80) return 0;
  return *byte;
}

namespace {

// The control string introducers after Esc, and their C1 forms.
bool is_string_introducer(char32_t c) {
  return c == U']' || c == U'P' || c == U'_' || c == U'^' || c == U'X';
}
std::optional<char32_t> introducer_of_c1(char32_t c) {
  switch (c) {
    case 0x90: return U'P';  // DCS
    case 0x98: return U'X';  // SOS
    case 0x9D: return U']';  // OSC
    case 0x9E: return U'^';  // PM
    case 0x9F: return U'_';  // APC
    default: return std::nullopt;
  }
}

// Reads past a control string, a sequence or a report: a bound on what one
// key's decoding reads, so that a terminal that never stops sending cannot
// hold the program here. Longer than any terminal's reply.
constexpr int most_reads = 65536;

}  // namespace

std::optional<std::uint16_t> KeyDecoder::decode(CursesInput first,
                                                const ReadFollowing& following) {
  following_ = &following;
  struct Done {
    const ReadFollowing*& f;
    ~Done() { f = nullptr; }
  } done{following_};

  if (first.is_key) {
    if (first.value == KEY_MOUSE) return drop_mouse_report_after_curses();
    const std::uint16_t code = key_for_curses(static_cast<int>(first.value));
    if (code == 0) return std::nullopt;
    return code;
  }
  if (first.value == 0x1B) return decode_escape();
  if (first.value == 0x9B) return decode_sequence("\x1b[");
  if (const auto introducer = introducer_of_c1(first.value)) {
    return drop_control_string(*introducer);
  }
  const std::uint16_t code = key_for_terminal_char(first.value);
  if (code == 0) return std::nullopt;
  return code;
}

std::optional<CursesInput> KeyDecoder::take_pending() {
  if (pending_.empty()) return std::nullopt;
  const CursesInput input = pending_.front();
  pending_.pop_front();
  return input;
}

std::optional<CursesInput> KeyDecoder::next_input() {
  if (!pending_.empty()) return take_pending();
  return (*following_)();
}

void KeyDecoder::drop_inputs(int count) {
  for (int i = 0; i < count; ++i) {
    if (!next_input()) return;
  }
}

std::optional<std::uint16_t> KeyDecoder::decode_escape() {
  const auto next = next_input();
  if (!next) return key::esc;
  if (next->is_key) {
    // A resize is no part of a key: the Esc stands alone.
    if (next->value == KEY_RESIZE) {
      hand_back(*next);
      return key::esc;
    }
    // Terminals that send Alt as an Esc prefix do so for function keys too;
    // of those, the standard BIOS read knows Alt with F1-F10 only.
    const std::uint16_t code = key_for_curses(static_cast<int>(next->value));
    for (int n = 1; n <= 10; ++n) {
      if (code == key::f(n)) return key::alt_f(n);
    }
    return std::nullopt;
  }
  const char32_t c = next->value;
  if (c == 0x1B) {
    hand_back(*next);
    return key::esc;
  }
  if (c == U'[') return decode_sequence("\x1b[");
  if (c == U'O') return decode_sequence("\x1bO");
  if (is_string_introducer(c)) return drop_control_string(c);
  const std::uint16_t alt = c < 0x80 ? alt_key_for_char(static_cast<std::uint8_t>(c)) : 0;
  if (alt == 0) return std::nullopt;
  return alt;
}

// After Esc and an introducer: the string runs to BEL (OSC's usual end, and
// accepted for all), ST (Esc \ or its C1 form) or, cut short, to a pause. An
// Esc that begins no ST ends the string too and is dropped with what follows
// it. Nothing after the introducer: the Alt key of that character.
//
// DCS and SOS share their introducers with Alt+Shift+P and Alt+Shift+X (or
// Alt+p and Alt+x under Caps Lock), keys people type, so these two are taken
// as strings only once their terminator came; without one, the Alt key was
// typed and what was read after it are the keys that follow.
std::optional<std::uint16_t> KeyDecoder::drop_control_string(char32_t introducer) {
  const bool may_be_key = introducer == U'P' || introducer == U'X';
  const std::uint16_t alt = alt_key_for_char(static_cast<std::uint8_t>(introducer));
  std::deque<CursesInput> read;
  bool terminated = false;
  for (int reads = 0; reads < most_reads && !terminated; ++reads) {
    const auto next = next_input();
    if (!next) break;
    read.push_back(*next);
    if (next->is_key) {
      // A key curses put together is no part of a string: the string ends.
      read.pop_back();
      hand_back(*next);
      break;
    }
    const char32_t c = next->value;
    if (c == 0x07 || c == 0x9C) {
      terminated = true;
    } else if (c == 0x1B) {
      const auto after = next_input();
      if (after) read.push_back(*after);
      terminated = after && !after->is_key && after->value == U'\\';
      if (!terminated) break;
    }
  }
  if (read.empty()) return alt != 0 ? std::optional<std::uint16_t>(alt) : std::nullopt;
  if (terminated || !may_be_key || read.size() >= static_cast<std::size_t>(most_reads)) {
    return std::nullopt;
  }
  while (!read.empty()) {
    hand_back(read.back());
    read.pop_back();
  }
  return alt != 0 ? std::optional<std::uint16_t>(alt) : std::nullopt;
}

// curses read the start of a mouse report as KEY_MOUSE (the terminal
// description's kmous) and hands over the rest as characters: for SGR
// reports ("Esc [ <" in the description) parameters up to M or m, for X10
// ("Esc [ M") three bytes.
std::optional<std::uint16_t> KeyDecoder::drop_mouse_report_after_curses() {
  const auto first = next_input();
  if (!first) return std::nullopt;
  const auto is_parameter = [](const CursesInput& in) {
    return !in.is_key && ((in.value >= U'0' && in.value <= U'9') || in.value == U';');
  };
  if (!is_parameter(*first)) {
    drop_inputs(2);
    return std::nullopt;
  }
  for (int reads = 0; reads < most_reads; ++reads) {
    const auto next = next_input();
    if (!next) break;
    if (is_parameter(*next)) continue;
    if (!next->is_key && (next->value == U'M' || next->value == U'm')) break;
    hand_back(*next);  // not a report after all: what came next is kept
    break;
  }
  return std::nullopt;
}

std::optional<std::uint16_t> KeyDecoder::decode_sequence(std::string bytes) {
  // Long enough for any key's sequence; a longer one is read to its end and
  // dropped.
  constexpr std::size_t longest = 32;
  bool ended = false;
  for (int reads = 0; reads < most_reads; ++reads) {
    const auto next = next_input();
    if (!next) break;
    const char32_t c = next->value;
    if (next->is_key || c < 0x20 || c > 0x7E) {
      hand_back(*next);
      break;
    }
    if (bytes.size() <= longest) bytes += static_cast<char>(c);
    // The Linux console's "Esc [ [ letter": the second [ is no final byte.
    if (bytes == "\x1b[[") continue;
    if (c >= 0x40) {
      ended = true;
      break;
    }
  }
  if (ended) {
    // An X10 mouse report: CSI M and three bytes of button and position,
    // any values.
    if (bytes == "\x1b[M") {
      drop_inputs(3);
      return std::nullopt;
    }
    const std::uint16_t code = bytes.size() <= longest ? key_for_sequence(bytes) : 0;
    if (code == 0) return std::nullopt;
    return code;
  }
  // Nothing after "Esc [" or "Esc O": Alt with that key. Anything longer
  // was a sequence cut short.
  if (bytes.size() == 2) {
    const std::uint16_t alt = alt_key_for_char(static_cast<std::uint8_t>(bytes[1]));
    if (alt != 0) return alt;
  }
  return std::nullopt;
}

}  // namespace platform
