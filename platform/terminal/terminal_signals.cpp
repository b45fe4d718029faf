#include "platform/terminal/terminal_signals.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform::terminal_signals {

volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t continued = 0;
volatile std::sig_atomic_t terminal_shown = 0;

namespace {

void note_resize(int /*sig*/) { resized = 1; }
void note_continue(int /*sig*/) { continued = 1; }

// What a stop (SIGTSTP) gives the terminal back with before the program
// stops, as the end does: these bytes (plain text, the cursor shown, the
// normal screen) and the modes of the start. Set while a terminal is shown;
// the handler uses async-signal-safe calls only.
struct StopLeave {
  int fd = -1;
  std::array<char, stop_bytes_max> bytes{};
  std::size_t length = 0;
  termios modes{};
  struct sigaction handler {};
};
StopLeave stop_leave;

void on_stop(int sig) {
  const int saved_errno = errno;
  if (terminal_shown != 0 && stop_leave.fd >= 0) {
    [[maybe_unused]] const ssize_t n = write(stop_leave.fd, stop_leave.bytes.data(),
                                             stop_leave.length);
    tcsetattr(stop_leave.fd, TCSADRAIN, &stop_leave.modes);
  }
  // Stop as the signal's own default does; SIGCONT goes on from here.
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(sig, &stop, nullptr);
  sigset_t this_one;
  sigemptyset(&this_one);
  sigaddset(&this_one, sig);
  sigprocmask(SIG_UNBLOCK, &this_one, nullptr);
  raise(sig);
  sigaction(sig, &stop_leave.handler, nullptr);
  continued = 1;
  errno = saved_errno;
}

// A fault of the program's own (an invalid access, abort after a failed
// check) ends it with the signal's default action, core and all; only the
// terminal is given back first, as at a stop, rather than left in raw mode
// on the alternate screen. Whatever handled the signal before (a
// sanitizer's report) handles it after. Async-signal-safe calls only.
constexpr std::array<int, 6> fault_signals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
std::array<struct sigaction, fault_signals.size()> outer_fault_actions{};

void on_fault(int sig, siginfo_t* info, void* /*context*/) {
  if (terminal_shown != 0 && stop_leave.fd >= 0) {
    terminal_shown = 0;
    [[maybe_unused]] const ssize_t n = write(stop_leave.fd, stop_leave.bytes.data(),
                                             stop_leave.length);
    tcsetattr(stop_leave.fd, TCSADRAIN, &stop_leave.modes);
  }
  for (std::size_t i = 0; i < fault_signals.size(); ++i) {
    if (fault_signals[i] == sig) sigaction(sig, &outer_fault_actions[i], nullptr);
  }
  // A faulting instruction faults again when the handler returns; a signal
  // from kill, raise or abort is sent again, and comes once this returns.
  if (info == nullptr || info->si_code <= 0) raise(sig);
}

// Once a process: the handler stays, and acts only while a terminal shows.
void catch_faults() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  struct sigaction action {};
  action.sa_sigaction = on_fault;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;
  for (std::size_t i = 0; i < fault_signals.size(); ++i) {
    sigaction(fault_signals[i], nullptr, &outer_fault_actions[i]);
    // One that whoever started the program ignores stays so.
    if (outer_fault_actions[i].sa_handler == SIG_IGN) continue;
    sigaction(fault_signals[i], &action, nullptr);
  }
}

void stand_in_handler(int /*sig*/) {}

}  // namespace

void OuterHandlers::take() {
  // The backend follows resizes itself, so that its wait for a key can
  // sleep without a timeout; with a handler in place, curses keeps its own
  // out. SA_RESTART: a resize in the middle of a key's bytes does not cut
  // the read; the sleep for keys wakes regardless.
  // SIGCONT likewise, for the repaint after a stop.
  struct sigaction winch {};
  winch.sa_handler = note_resize;
  sigemptyset(&winch.sa_mask);
  winch.sa_flags = SA_RESTART;
  struct sigaction cont = winch;
  cont.sa_handler = note_continue;
  sigaction(SIGWINCH, &winch, &winch_);
  sigaction(SIGCONT, &cont, &cont_);
  // SIGTSTP: curses would take it at its default; the backend's own handler
  // comes in once the terminal is set up. Ignored meanwhile, then as before.
  struct sigaction hold_stop {};
  hold_stop.sa_handler = SIG_IGN;
  sigemptyset(&hold_stop.sa_mask);
  sigaction(SIGTSTP, &hold_stop, &tstp_);
  resized = 0;
  continued = 0;
}

void OuterHandlers::put_back() const {
  sigaction(SIGWINCH, &winch_, nullptr);
  sigaction(SIGCONT, &cont_, nullptr);
  sigaction(SIGTSTP, &tstp_, nullptr);
}

void OuterHandlers::catch_stops(std::string_view leave, const termios& modes, int fd) const {
  stop_leave.length = std::min(leave.size(), stop_leave.bytes.size());
  std::copy_n(leave.begin(), stop_leave.length, stop_leave.bytes.begin());
  stop_leave.modes = modes;
  stop_leave.fd = fd;
  stop_leave.handler = {};
  stop_leave.handler.sa_handler = on_stop;
  sigemptyset(&stop_leave.handler.sa_mask);
  stop_leave.handler.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, tstp_.sa_handler == SIG_DFL ? &stop_leave.handler : &tstp_, nullptr);
  catch_faults();
  terminal_shown = 1;
}

void forget_stops() { stop_leave.fd = -1; }

SignalsHiddenFromCurses::SignalsHiddenFromCurses() {
  sigset_t hidden;
  sigemptyset(&hidden);
  for (int sig : signals_) sigaddset(&hidden, sig);
  sigprocmask(SIG_BLOCK, &hidden, &mask_);
  struct sigaction stand_in {};
  stand_in.sa_handler = stand_in_handler;
  sigemptyset(&stand_in.sa_mask);
  for (std::size_t i = 0; i < signals_.size(); ++i) {
    sigaction(signals_[i], nullptr, &saved_[i]);
    replaced_[i] = saved_[i].sa_handler == SIG_DFL;
    if (replaced_[i]) sigaction(signals_[i], &stand_in, nullptr);
  }
}

SignalsHiddenFromCurses::~SignalsHiddenFromCurses() {
  for (std::size_t i = 0; i < signals_.size(); ++i) {
    if (replaced_[i]) sigaction(signals_[i], &saved_[i], nullptr);
  }
  sigprocmask(SIG_SETMASK, &mask_, nullptr);
}

}  // namespace platform::terminal_signals
