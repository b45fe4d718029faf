// The controlling terminal through ncursesw: its opening. The curses class
// that shows the frames and reads the keys is in curses_terminal.cpp, its
// signals in terminal_signals.cpp, what the terminal offers in
// terminal_abilities.cpp and terminal_glyphs.cpp.
#include "platform/terminal/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/base/base.h"
#include "platform/terminal/curses_terminal.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/terminal_type.h"

// Last, and without the function-like macros (erase, move, timeout...) that
// would clash with C++ names.
#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace platform {
namespace {

using terminal_signals::OuterHandlers;
using terminal_signals::SignalsHiddenFromCurses;

using File = TerminalFile;

Outcome<File> open_stream(int fd, const char* mode) {
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0)
    return Outcome<File>::failure(std::string("cannot use the terminal: ") + std::strerror(errno));
  File file(fdopen(copy, mode));
  if (!file) {
    std::string why = std::string("cannot use the terminal: ") + std::strerror(errno);
    close(copy);
    return Outcome<File>::failure(std::move(why));
  }
  return accepted(std::move(file));
}

}  // namespace

Outcome<std::unique_ptr<TerminalBackend>> open_terminal_on(Console& console, int in_fd,
                                                           int out_fd, const char* term) {
  using Opened = Outcome<std::unique_ptr<TerminalBackend>>;
  if (isatty(in_fd) == 0 || isatty(out_fd) == 0) {
    return Opened::failure("no terminal to show the screen on");
  }
  auto opened_in = open_stream(in_fd, "r");
  if (!opened_in) return Opened::failure(std::move(opened_in.error));
  File in = std::move(*opened_in);
  auto opened_out = open_stream(out_fd, "w");
  if (!opened_out) return Opened::failure(std::move(opened_out.error));
  File out = std::move(*opened_out);

  // The user's locale says which characters the terminal can show (and
  // how the keys' characters arrive); a program starts in "C" until told.
  std::setlocale(LC_CTYPE, "");
  // The size comes from the terminal itself. LINES and COLUMNS left in the
  // environment would win over it at every resize (curses reads them again
  // then), and they are stale after the first one. use_env(FALSE) is no
  // cure: it stops curses from asking the terminal after a resize too.
  unsetenv("LINES");
  unsetenv("COLUMNS");
  use_tioctl(TRUE);
  // A terminal type curses does not know makes newterm fail after it has
  // allocated what it never frees; ask the terminal database first.
  if (std::string problem = terminal_type_problem(term, out_fd); !problem.empty()) {
    return Opened::failure(std::move(problem));
  }
  // The modes the user's shell left, given back at every way out whatever
  // a child program did to them meanwhile.
  termios modes{};
  if (tcgetattr(fileno(in.get()), &modes) != 0) {
    return Opened::failure(std::string("cannot use the terminal: ") + std::strerror(errno));
  }
  // Resizes, continues and stops are the backend's before curses starts, so
  // that curses keeps its own handlers out.
  OuterHandlers outer;
  outer.take();
  SCREEN* screen = nullptr;
  {
    SignalsHiddenFromCurses hidden;
    screen = newterm(term, out.get(), in.get());
  }
  if (screen == nullptr) {
    outer.put_back();
    const char* name = term != nullptr ? term : std::getenv("TERM");
    return Opened::failure(std::string("unknown terminal type \"") + (name != nullptr ? name : "") +
                           "\"");
  }
  set_term(screen);
  return accepted<std::unique_ptr<TerminalBackend>>(
      make_curses_terminal(console, std::move(in), std::move(out), screen, modes, outer));
}

Outcome<std::unique_ptr<TerminalBackend>> open_terminal(Console& console) {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return Outcome<std::unique_ptr<TerminalBackend>>::failure(
        std::string("no terminal: cannot open /dev/tty: ") + std::strerror(errno) +
        run_headless_hint);
  }
  auto backend = open_terminal_on(console, fd, fd, nullptr);
  close(fd);
  return backend;
}

}  // namespace platform
