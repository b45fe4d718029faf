// The ending of a run: the signals that end it (noted by their handlers,
// acted on at the next wait point), the files deleted at the end, and the
// terminal given back. The bottom floor of platform/: it knows no machine,
// screen or keyboard; whoever owns those tells it what the end must do.
#pragma once

#include <functional>
#include <span>
#include <string>

namespace platform {

class Terminal;

// The signals a run treats as SIGTERM: every signal whose default action
// ends the process and that another process sends (SIGHUP, SIGINT, SIGQUIT,
// SIGUSR1/2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
// SIGIO, SIGPWR, SIGSTKFLT, SIGSYS and the real-time signals). Faults of the
// program itself (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP) keep
// their default: nothing can safely carry on after them, and the next start
// reuses the swap files they leave, as after SIGKILL. (The terminal backend
// gives the terminal back just before that default action.)
std::span<const int> ending_signals();

// Installs the handlers that note an ending signal. A signal that whoever
// started the program ignores (nohup) stays ignored.
void install_ending_handlers();
// True when sig was ignored at start and is left so.
bool ignored_from_start(int sig);

// The ending signal noted and not yet acted on; 0 when none.
int pending_signal_number();
// Notes sig as if its handler had run (Ctrl+C at a console read).
void note_ending_signal(int sig);
// Called at every wait point: ends the run when an ending signal came
// (clean-up files deleted, terminal restored, status 128 + signal).
void check_signals();

// Files deleted when the run ends by a signal or by end_program (the window
// library's swap files). Host paths.
void register_cleanup_file(const std::string& host_path);
void unregister_cleanup_file(const std::string& host_path);

// What the end does besides deleting the files, set by the owner of the
// screen: last_picture shows the final frame; the terminal (null when none)
// is restored; leave_text then prints what a failed program leaves readable
// in the shell (with or without a terminal). Setting a terminal also restores it at exit(), for a program
// that leaves without end_program.
struct RunEnd {
  std::function<void()> last_picture;
  Terminal* terminal = nullptr;
  std::function<void()> leave_text;
};
void set_run_end(RunEnd end);

// Ends the run: deletes the clean-up files, shows the last picture, gives
// the terminal back and exits with status. Status 1 to 127 is the program's
// own failure, whose text stays readable; 128 and up an ending signal.
[[noreturn]] void end_program(int status);

// Ends a process forked by the run that could not become the program it was
// forked for: at once, with status, and none of the run's own clean-up (its
// files and its terminal belong to the run, which goes on).
[[noreturn]] void end_forked_child(int status);
// A message for the user from the middle of a run (a device that failed
// when first used), printed on standard error when the run ends, after the
// terminal is given back, so that it neither breaks the screen nor is lost.
void say_at_the_end(std::string message);

// The same, with a message on standard error printed after the terminal is
// given back, so that it stays readable in the shell.
[[noreturn]] void end_program(int status, const std::string& message);

}  // namespace platform
