#include "platform/base/run_ending.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/base/terminal.h"

namespace platform {

namespace {

// Set by the handlers, acted on at the next wait point, where it is safe to
// delete files and give the terminal back.
volatile std::sig_atomic_t pending_signal = 0;

void note_signal(int sig) { pending_signal = sig; }

std::vector<int> build_ending_signals() {
  std::vector<int> out{SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE,
                       SIGALRM, SIGTERM,   SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
                       SIGIO,   SIGPWR,    SIGSTKFLT, SIGSYS};
  // The real-time signals end a process by default too. SIGRTMIN is not a
  // constant: the C library keeps the first few for itself.
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) out.push_back(sig);
  return out;
}

struct EndingState {
  std::vector<int> ignored_at_start;
  std::vector<std::string> cleanup_files;
  RunEnd end;
  bool terminal_restored = false;
  bool shutting_down = false;
  bool exit_hook_installed = false;
  std::vector<std::string> end_messages;  // say_at_the_end, printed once
};

// Built at first use and never destroyed: the exit hook registered after
// it, and the destructors of other statics that run at exit (a machine's
// drives give their swap lock back), still reach it.
EndingState& state() {
  static EndingState* const s = new EndingState;
  return *s;
}

// keep_text: a program that failed leaves its last message readable in the
// user's shell. After a normal end (or a signal) the screen goes with the
// program, as the terminal's own alternate screen does.
void print_end_messages(EndingState& s) {
  for (const std::string& m : s.end_messages) std::fprintf(stderr, "%s\n", m.c_str());
  s.end_messages.clear();
}

void give_terminal_back(EndingState& s, bool keep_text) {
  if (s.terminal_restored) return;
  s.terminal_restored = true;
  if (s.end.terminal != nullptr) s.end.terminal->restore();
  if (keep_text && s.end.leave_text) s.end.leave_text();
}

// For a program that leaves by exit() or a return from main without
// end_program: the terminal still goes back to its normal state.
void restore_terminal_at_exit() {
  EndingState& s = state();
  if (s.end.terminal != nullptr) give_terminal_back(s, false);
  print_end_messages(s);
}

}  // namespace

std::span<const int> ending_signals() {
  static const std::vector<int> signals = build_ending_signals();
  return signals;
}

void install_ending_handlers() {
  EndingState& s = state();
  struct sigaction action {};
  action.sa_handler = note_signal;
  // While one handler runs the others wait: the first signal is the one
  // the run ends with.
  sigemptyset(&action.sa_mask);
  for (int sig : ending_signals()) sigaddset(&action.sa_mask, sig);
  // No SA_RESTART: a blocking read or wait returns EINTR, so the wait point
  // around it sees the signal at once instead of after the next key.
  action.sa_flags = 0;
  // One call a signal sets the handler and tells what was there. A signal
  // the user ignored (nohup's SIGHUP) gets its SIG_IGN back; held meanwhile,
  // since an ignored signal that comes in between must not end the run:
  // setting SIG_IGN again discards it while it waits.
  sigset_t held{};
  sigset_t before{};
  sigfillset(&held);
  sigprocmask(SIG_BLOCK, &held, &before);
  for (int sig : ending_signals()) {
    struct sigaction old {};
    if (sigaction(sig, &action, &old) != 0) continue;
    if (old.sa_handler == SIG_IGN) {
      sigaction(sig, &old, nullptr);
      if (std::find(s.ignored_at_start.begin(), s.ignored_at_start.end(), sig) ==
          s.ignored_at_start.end())
        s.ignored_at_start.push_back(sig);
    }
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

bool ignored_from_start(int sig) {
  const auto& ignored = state().ignored_at_start;
  return std::find(ignored.begin(), ignored.end(), sig) != ignored.end();
}

int pending_signal_number() { return pending_signal; }

void note_ending_signal(int sig) { pending_signal = sig; }

void check_signals() {
  if (pending_signal != 0) end_program(128 + pending_signal);
}

void register_cleanup_file(const std::string& host_path) {
  auto& files = state().cleanup_files;
  if (std::find(files.begin(), files.end(), host_path) == files.end()) files.push_back(host_path);
}

void unregister_cleanup_file(const std::string& host_path) {
  auto& files = state().cleanup_files;
  files.erase(std::remove(files.begin(), files.end(), host_path), files.end());
}

void set_run_end(RunEnd end) {
  EndingState& s = state();
  s.end = std::move(end);
  s.terminal_restored = false;
  if (s.end.terminal != nullptr && !s.exit_hook_installed) {
    s.exit_hook_installed = true;
    std::atexit(restore_terminal_at_exit);
  }
}

void say_at_the_end(std::string message) {
  EndingState& s = state();
  s.end_messages.push_back(std::move(message));
  // Printed at exit also when the program ends without end_program.
  if (!s.exit_hook_installed) {
    s.exit_hook_installed = true;
    std::atexit(restore_terminal_at_exit);
  }
}

void end_program(int status) { end_program(status, std::string()); }

void end_program(int status, const std::string& message) {
  EndingState& s = state();
  if (!s.shutting_down) {
    s.shutting_down = true;
    for (const std::string& path : s.cleanup_files) ::unlink(path.c_str());
    s.cleanup_files.clear();
    // The last picture: a headless run records it, a terminal shows it
    // until it is given back.
    if (s.end.last_picture) s.end.last_picture();
    give_terminal_back(s, status > 0 && status < 128);
    print_end_messages(s);
    if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  }
  std::fflush(nullptr);
  std::exit(status);
}

void end_forked_child(int status) { _exit(status); }

}  // namespace platform
