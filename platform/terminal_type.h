// Whether the terminal database describes a terminal type. Internal to the
// terminal backend.
#pragma once

namespace platform {

// term nullptr means $TERM; fd is the terminal the description is for.
bool terminal_type_known(const char* term, int fd);

}  // namespace platform
