// What the terminal's description offers, read from the terminal database.
// Internal to the terminal backend.
#pragma once

#include "platform/terminal/terminal_frame.h"

namespace platform {

// What the description of the terminal curses runs on offers, glyphs
// chosen for the user's locale.
TerminalAbilities abilities_of_terminal();

}  // namespace platform
