// A word from the machine itself (which disk went in, a file of the run that
// could not be written) shown over the program's screen for a moment.
// Internal to the machine.
#pragma once

#include <string_view>

namespace platform {

struct Machine;

// Shows text, cut to the screen's width, in the middle of the bottom row
// until a key comes or a second has passed on a terminal (the key stays for
// the program), then puts the row back as the program had it; a headless
// run records it in its screen dump.
void show_notice(Machine& m, std::string_view text);

}  // namespace platform
