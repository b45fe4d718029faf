// The terminal backend's signals: a resize (SIGWINCH) and a continue after a
// stop (SIGCONT) noted for the wait for keys; a stop from job control
// (SIGTSTP) and a fault of the program's own, each giving the terminal back
// first; SIGINT and SIGTERM hidden from curses while it starts. Internal to
// the terminal backend.
#pragma once

#include <signal.h>
#include <termios.h>

#include <array>
#include <csignal>
#include <cstddef>
#include <string_view>

namespace platform::terminal_signals {

// Set by the SIGWINCH handler, acted on where the program waits for a key.
extern volatile std::sig_atomic_t resized;
// Set by the SIGCONT handler: the program was stopped, and whatever ran on
// the terminal meanwhile (the shell) has drawn over it.
extern volatile std::sig_atomic_t continued;
// Set while a terminal is shown: a stop or a fault gives it back first.
extern volatile std::sig_atomic_t terminal_shown;

// The most bytes a stop or a fault sends to give the terminal back.
inline constexpr std::size_t stop_bytes_max = 256;

// The handlers the backend replaces while it runs (SIGWINCH, SIGCONT,
// SIGTSTP): taken when the terminal opens, put back when it closes or when
// curses cannot start on it.
class OuterHandlers {
 public:
  // The backend follows resizes and continues itself; SIGTSTP is ignored
  // until catch_stops. Clears resized and continued.
  void take();
  void put_back() const;
  // A stop from job control sends `leave` (at most stop_bytes_max bytes)
  // to fd and sets the terminal's modes back to `modes` before the program
  // stops, as the end does. The stop's handler is ours only where the
  // signal was at its default (a shell without job control has it
  // ignored). Faults are caught too; marks the terminal shown.
  void catch_stops(std::string_view leave, const termios& modes, int fd) const;

 private:
  struct sigaction winch_ {};
  struct sigaction cont_ {};
  struct sigaction tstp_ {};
};

// No terminal for a stop or a fault to give back any more.
void forget_stops();

// curses takes SIGINT and SIGTERM for its own clean-up (end the screen and
// exit) when they are at their defaults. The machine ends the program on
// them with its own clean-up, so curses must not see them as defaults.
// A signal that has a handler already (the machine's) is left alone; one at
// its default gets a stand-in handler while curses starts. Both are held
// back meanwhile, so one that comes then is not lost: it is acted on as
// before once they are let in again. (Ignoring them for the time instead
// would throw such a signal away.)
class SignalsHiddenFromCurses {
 public:
  SignalsHiddenFromCurses();
  ~SignalsHiddenFromCurses();
  SignalsHiddenFromCurses(const SignalsHiddenFromCurses&) = delete;
  SignalsHiddenFromCurses& operator=(const SignalsHiddenFromCurses&) = delete;

 private:
  static constexpr std::array<int, 2> signals_{SIGINT, SIGTERM};
  std::array<struct sigaction, 2> saved_{};
  std::array<bool, 2> replaced_{};
  sigset_t mask_{};
};

}  // namespace platform::terminal_signals
