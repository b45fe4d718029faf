// Opening the terminal backend: what it refuses with a clear message, and
// the signals around curses' start (a stop ignored by whoever started the
// program, an ending signal that comes while curses starts).
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/console/console.h"
#include "platform/terminal/terminal_backend.h"
#include "tests/support/vterm_terminal.h"

namespace {

using testing_support::VtermTerminal;

TEST(OpenTerminal, UnknownTerminalTypeIsAClearFailure) {
  VtermTerminal terminal;
  platform::Console console;
  const auto opened = platform::open_terminal_on(console, terminal.slave_fd(), terminal.slave_fd(),
                                                 "no-such-terminal-type");
  EXPECT_FALSE(opened);
  EXPECT_NE(opened.error.find("no-such-terminal-type"), std::string::npos) << opened.error;
}

TEST(OpenTerminal, StopSignalIgnoredByWhoStartedUsStaysIgnored) {
  struct Case {
    const char* what;
    void (*before)(int);
    bool ours_while_open;
  };
  const Case cases[] = {
      {"at its default", SIG_DFL, true},
      {"ignored (a shell without job control)", SIG_IGN, false},
  };
  for (const Case& c : cases) {
    std::signal(SIGTSTP, c.before);
    {
      VtermTerminal terminal;
      platform::Console console;
      auto opened = platform::open_terminal_on(console, terminal.slave_fd(), terminal.slave_fd(),
                                               "xterm-256color");
      ASSERT_TRUE(opened) << opened.error;
      struct sigaction now {};
      sigaction(SIGTSTP, nullptr, &now);
      EXPECT_EQ(now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN, c.ours_while_open)
          << c.what;
      if (!c.ours_while_open) {
        EXPECT_EQ(now.sa_handler, c.before) << c.what;
      }
    }
    struct sigaction after {};
    sigaction(SIGTSTP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, c.before) << c.what << ", after the terminal was closed";
  }
  std::signal(SIGTSTP, SIG_DFL);
}

TEST(OpenTerminal, NotATerminalIsAClearFailure) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  platform::Console console;
  const auto opened = platform::open_terminal_on(console, fds[0], fds[1], "xterm-256color");
  EXPECT_FALSE(opened);
  EXPECT_FALSE(opened.error.empty());
  close(fds[0]);
  close(fds[1]);
}

volatile std::sig_atomic_t handled_signal = 0;
void note_handled(int sig) { handled_signal = sig; }

// In a death test's child: a SIGTERM pending (held back, as one that comes
// in the middle would be) while curses starts on a fresh pseudo-terminal,
// let in afterwards. Exits 0 when the program's handler got it, 3 when it
// was lost, 4 when curses kept a handler of its own (5, 6: no terminal).
void start_curses_with_sigterm_pending(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) std::_Exit(5);
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigprocmask(SIG_BLOCK, &term, nullptr);
  raise(SIGTERM);
  platform::Console console;
  const auto opened = platform::open_terminal_on(console, slave, slave, "xterm-256color");
  if (!opened) std::_Exit(6);
  for (int sig : {SIGTERM, SIGINT}) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    if (now.sa_handler != handler) std::_Exit(4);
  }
  sigprocmask(SIG_UNBLOCK, &term, nullptr);
  std::_Exit(handled_signal == SIGTERM ? 0 : 3);
}

TEST(OpenTerminalDeathTest, ASignalWhileCursesStartsIsNotLost) {
  struct Case {
    const char* what;
    void (*handler)(int);
    std::function<bool(int)> ends;
  };
  const Case cases[] = {
      {"the program's own handler", note_handled, ::testing::ExitedWithCode(0)},
      {"the default", SIG_DFL, ::testing::KilledBySignal(SIGTERM)},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(start_curses_with_sigterm_pending(c.handler), c.ends, "") << c.what;
  }
}

}  // namespace
