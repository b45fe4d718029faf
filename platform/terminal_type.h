// Whether the terminal database describes a terminal type that can show the
// screen. Internal to the terminal backend.
#pragma once

#include <string>

namespace platform {

// term nullptr means $TERM; fd is the terminal the description is for.
// Empty when the type is known and can place the cursor; otherwise what is
// wrong, in words for the user (the headless mode named as the way out).
std::string terminal_type_problem(const char* term, int fd);

}  // namespace platform
