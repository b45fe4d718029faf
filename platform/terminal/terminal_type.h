// Whether the terminal database describes a terminal type that can show the
// screen. Internal to the terminal backend.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// term nullptr means $TERM; fd is the terminal the description is for.
// Empty when the type is known and can place the cursor; otherwise what is
// wrong, in words for the user (the headless mode named as the way out).
std::string terminal_type_problem(const char* term, int fd);
// The end of every message that refuses a terminal: how to run without one.
inline constexpr const char* run_headless_hint =
    "; to run without a terminal, set WINLIB_SCREEN=headless and give the keys in a key script "
    "(WINLIB_KEYS)";

// The current terminal's description (curses' cur_term); term.h's names
// stay in terminal_type.cpp, where they cannot clash with C++ names.
// A string capability, empty when the terminal lacks it.
std::string terminfo_string(const char* name);
// A number capability; -1 when absent.
int terminfo_number(const char* name);
bool terminfo_flag(const char* name);
// A parameterised string with its parameters filled in (cup: row, column).
// Needs no terminal; empty for an empty capability.
std::string terminfo_with(const std::string& capability, int a, int b = 0);

// The character a terminal sends in its line-drawing set for the VT100
// letter (q horizontal line, 0 block, a shade...), as its acsc capability
// lists the pairs it has; 0 when it lists none for the letter (xterm has no
// block: its set shows the letter itself, the digit 0).
char line_drawing_char(std::string_view acsc, char letter);

}  // namespace platform
