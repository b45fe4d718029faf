// The controlling terminal as the PC's screen and keyboard, through ncursesw.
// Internal to platform/: the rest of the system sees Display, KeySource and
// Terminal only.
#pragma once

#include <memory>
#include <string>

#include "platform/console/console.h"
#include "platform/base/base.h"

namespace platform {

class TerminalBackend : public Display, public KeySource, public Terminal {};

// Opens /dev/tty in raw mode; a message when there is no terminal.
Outcome<std::unique_ptr<TerminalBackend>> open_terminal(Console& console);
// The same on a terminal the caller has opened (tests use a pseudo-terminal):
// keys read from in_fd, output written to out_fd; both are duplicated, the
// caller keeps its own. term is the terminal type, nullptr for $TERM.
Outcome<std::unique_ptr<TerminalBackend>> open_terminal_on(Console& console, int in_fd,
                                                           int out_fd, const char* term);

}  // namespace platform
