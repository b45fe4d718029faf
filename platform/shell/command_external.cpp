// Programs run by the command interpreter, once program_lookup.cpp has found
// them: run on the host directly (never through a shell) with an argument
// vector, in a process group of their own, the sandbox (host_sandbox.cpp)
// around them where the settings ask for it.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/shell/command_interpreter.h"
#include "platform/shell/internal_commands.h"
#include "platform/console/console.h"
#include "platform/dos/dos_files.h"
#include "platform/base/base.h"
#include "platform/shell/host_sandbox.h"
#include "platform/shell/program_stdio.h"

namespace platform {

namespace {

constexpr std::string_view bad_command = "Bad command or file name\r\n";

// A word that names a DOS path (a drive letter and colon in front, or a
// backslash in it) becomes the host path; a final separator is kept, so
// that "C:\DEMO\" still reads as a directory. Other words stay as they are.
std::string host_argument(const DosFiles& dos, const std::string& word) {
  const bool drive = dos_names::has_drive_prefix(word);
  if (!drive && word.find('\\') == std::string::npos) return word;
  auto host = dos.host_path(word);
  if (!host) return word;
  const char last = word.back();
  if ((last == '\\' || last == '/') && host->back() != '/') *host += '/';
  return *host;
}

// Signals set back to their default in the child: the ending signals this
// program handles (a handler would go at exec anyway) and the job-control
// signals, except those that whoever started this program had ignored, which
// stay ignored for the child as a shell leaves them (nohup). Made before the
// fork: the child only reads it.
std::vector<int> signals_to_default() {
  std::vector<int> out;
  for (int sig : ending_signals()) {
    if (!ignored_from_start(sig)) out.push_back(sig);
  }
  for (int sig : {SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH}) out.push_back(sig);
  return out;
}

// The child's side of the fork: a process group of its own (in the
// terminal's foreground when terminal_fd is the controlling terminal),
// default signal handling, no descriptor of ours but standard input, output
// and error (input and output from a redirection when input_fd or
// output_fd is not -1) and keep_fd (when not -1), then the program. Only async-signal-safe calls; a
// failure writes errno to the report pipe.
[[noreturn]] void exec_child(const char* path, char* const* argv, const char* cwd,
                             int report_fd, int terminal_fd, const std::vector<int>& to_default,
                             int input_fd, int output_fd, int keep_fd) {
  setpgid(0, 0);
  // SIGTTOU is held here (as are the ending signals): a process group that
  // is not yet the foreground one may still take the foreground.
  sigset_t tty_out;
  sigemptyset(&tty_out);
  sigaddset(&tty_out, SIGTTOU);
  sigprocmask(SIG_BLOCK, &tty_out, nullptr);
  if (terminal_fd >= 0) tcsetpgrp(terminal_fd, getpid());
  for (int sig : to_default) std::signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  int error = 0;
  if ((input_fd >= 0 && dup2(input_fd, STDIN_FILENO) < 0) ||
      (output_fd >= 0 && dup2(output_fd, STDOUT_FILENO) < 0)) {
    error = errno;
    [[maybe_unused]] const ssize_t n = write(report_fd, &error, sizeof error);
    end_forked_child(127);
  }
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);  // the report pipe is close-on-exec already
  if (keep_fd >= 0) fcntl(keep_fd, F_SETFD, 0);
  if (chdir(cwd) != 0) {
    error = errno;
  } else {
    execv(path, argv);
    error = errno;
  }
  [[maybe_unused]] const ssize_t n = write(report_fd, &error, sizeof error);
  end_forked_child(127);
}

// The terminal's foreground, handed to the child's process group while it
// runs and taken back after: the child reads and writes the terminal as a
// shell's foreground job does, and Ctrl+C or Ctrl+\ typed there reach the
// child's group. Nothing is handed over when this program has no controlling
// terminal or does not hold its foreground (started in the background).
class Foreground {
 public:
  Foreground() : fd_(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (fd_ >= 0 && tcgetpgrp(fd_) != getpgrp()) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~Foreground() {
    take_back();
    if (fd_ >= 0) close(fd_);
  }
  Foreground(const Foreground&) = delete;
  Foreground& operator=(const Foreground&) = delete;

  int fd() const { return fd_; }
  // Also done by the child itself: whichever runs first, the child owns the
  // foreground before it execs and before this program waits for it.
  void give(pid_t group) {
    if (fd_ < 0) return;
    set_foreground(group);
    given_ = true;
  }
  void take_back() {
    if (!given_) return;
    given_ = false;
    set_foreground(getpgrp());
  }

 private:
  // A process that is not in the foreground gets SIGTTOU for this unless it
  // holds the signal back.
  void set_foreground(pid_t group) const {
    sigset_t tty_out, old;
    sigemptyset(&tty_out);
    sigaddset(&tty_out, SIGTTOU);
    sigprocmask(SIG_BLOCK, &tty_out, &old);
    tcsetpgrp(fd_, group);
    sigprocmask(SIG_SETMASK, &old, nullptr);
  }

  int fd_;
  bool given_ = false;
};

// A descriptor that becomes readable when the child ends, closed with it;
// -1 where the kernel has none, and the wait then looks every 50 ms.
class ChildWatch {
 public:
  explicit ChildWatch(pid_t pid) : fd_(static_cast<int>(syscall(SYS_pidfd_open, pid, 0))) {}
  ~ChildWatch() {
    if (fd_ >= 0) close(fd_);
  }
  ChildWatch(const ChildWatch&) = delete;
  ChildWatch& operator=(const ChildWatch&) = delete;

  // The descriptor only tells the end; a stop of the child is looked for
  // every 250 ms.
  void sleep(const HeldSignals& held) const { held.sleep_on(fd_, fd_ >= 0 ? 250 : 50); }

 private:
  int fd_;
};

// How long the child's group has, after an ending signal, before SIGKILL.
constexpr int grace_ms = 3000;

// The child has ended (a zombie not yet reaped), or the wait failed.
bool child_gone(pid_t pid) {
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return errno != EINTR;
  }
  return info.si_pid == pid;
}

// A signal that ends this program ends its child's whole process group too
// (the child and whatever it started): the group gets the same signal and
// the grace time to go, then SIGKILL for whatever is left. The child is
// reaped only after that, so its process group id cannot pass to another
// process before the SIGKILL. The terminal's foreground comes back before
// the run ends and restores the terminal.
[[noreturn]] void end_run_with_child(pid_t pid, int sig, Foreground& foreground) {
  kill(-pid, sig);
  kill(-pid, SIGCONT);  // a stopped group would never see the signal
  constexpr int step_ms = 20;
  for (int waited = 0; waited < grace_ms && !child_gone(pid); waited += step_ms) {
    usleep(step_ms * 1000);
  }
  kill(-pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  foreground.take_back();
  check_signals();
  std::_Exit(128 + sig);  // check_signals ends the run; this is never reached
}

// Waits for the child, ending its group and the run on a signal. The exit
// status, or 128 + the signal that ended it. A child stopped by a signal
// (Ctrl+Z typed to it) is let go on: a DOS program cannot be suspended, and
// this program would otherwise wait for ever.
int wait_for(pid_t pid, const HeldSignals& held, Foreground& foreground) {
  const ChildWatch watch(pid);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG | WUNTRACED);
    if (done == pid && WIFSTOPPED(status)) {
      kill(-pid, SIGCONT);
      continue;
    }
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return 127;
    if (const int sig = pending_signal_number(); sig != 0) end_run_with_child(pid, sig, foreground);
    watch.sleep(held);
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}

// Success when exec succeeded (the pipe closed without a word), or the
// errno the child reported before exec. A signal stops the listening; the
// wait for the child deals with it.
Result<void> read_exec_report(int fd, const HeldSignals& held) {
  int error = 0;
  for (;;) {
    if (!held.sleep_on(fd, -1)) return success();
    const ssize_t n = read(fd, &error, sizeof error);
    if (n == static_cast<ssize_t>(sizeof error)) return Result<void>::of_errno(error);
    if (n < 0 && errno == EINTR) continue;
    return success();
  }
}

}  // namespace

std::optional<HostPrograms> host_programs_of(std::string_view text) {
  if (text.empty() || text == "sandbox") return HostPrograms::sandbox;
  if (text == "direct") return HostPrograms::direct;
  if (text == "off") return HostPrograms::off;
  return std::nullopt;
}

// A program that could not be started is reported at once: the caller may
// draw over the screen before it next waits, and the user must still see why
// nothing ran.
void CommandInterpreter::report_failure(std::string_view message) {
  if (console_is_nul_) return;
  console_.write_text(message);
  console_.flush();
}

int CommandInterpreter::run_external(const std::string& program,
                                     const std::vector<std::string>& args, CommandOutput& out,
                                     CommandInput& in) {
  const auto cwd = dos_.host_path(".");
  if (!cwd) {
    report_failure(bad_command);
    return 1;
  }
  ProgramStreams streams;
  if (!streams.prepare(out, in)) {
    report_failure("Insufficient memory\r\n");
    return 1;
  }
  const int input_fd = streams.input_fd();
  const int output_fd = streams.output_fd();

  std::vector<std::string> words{program};
  for (const std::string& a : args) words.push_back(host_argument(dos_, a));
  std::string exec_path = program;
  if (host_programs_ == HostPrograms::off) {
    report_failure(bad_command);
    return 1;
  }
  // Held until bwrap has read it; only the child of this start keeps it.
  UniqueFd typing_filter_fd;
  if (host_programs_ == HostPrograms::sandbox) {
    if (!sandbox_refusal_) sandbox_refusal_ = sandbox_unavailable(sandbox_program_);
    if (!sandbox_refusal_->empty()) {
      // Said once, at the first program; a disk's program never runs
      // outside the sandbox unless the user asked for that.
      report_failure(sandbox_refusal_said_
                         ? std::string(bad_command)
                         : "Host programs run in a sandbox, which cannot run here: " +
                               *sandbox_refusal_ +
                               " (WINLIB_HOST_PROGRAMS=direct runs them without one)\r\n");
      sandbox_refusal_said_ = true;
      return 1;
    }
    if (script_interpreter_missing(program)) {
      report_failure(bad_command);
      return 1;
    }
    std::vector<SandboxFolder> folders;
    for (int d = 0; d < drive_count_max; ++d) {
      const auto root = dos_.drive_root(d);
      if (root) folders.push_back({*root, dos_.is_read_only_medium(d), false});
    }
    for (const auto& [file, read_only] : sandbox_files_) folders.push_back({file, read_only, true});
    typing_filter_fd = UniqueFd(typing_filter());
    if (!typing_filter_fd && typing_filter_needed()) {
      report_failure("Insufficient memory\r\n");
      return 1;
    }
    words = sandbox_command(sandbox_program_, folders, *cwd, words, typing_filter_fd.get());
    exec_path = sandbox_program_;
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  std::array<int, 2> report{};
  if (pipe2(report.data(), O_CLOEXEC) != 0) {
    report_failure("Insufficient memory\r\n");
    return 1;
  }
  console_.flush();
  if (terminal_ != nullptr) terminal_->hand_over();
  std::fflush(nullptr);

  Result<void> exec = success();
  int status = 1;
  pid_t pid = -1;
  {
    // The signals that end the program are held back from fork until the
    // wait for the child: each wait lets them in only while it sleeps, so a
    // signal that comes just before a wait cannot be missed and leave the
    // program asleep until the child ends by itself.
    const HeldSignals held;
    Foreground foreground;
    const std::vector<int> to_default = signals_to_default();
    pid = fork();
    if (pid == 0) {
      exec_child(exec_path.c_str(), argv.data(), cwd->c_str(), report[1], foreground.fd(),
                 to_default, input_fd, output_fd, typing_filter_fd.get());
    }
    close(report[1]);
    if (pid > 0) {
      // Also done by the child: whichever comes first, the group exists
      // before a signal is sent to it.
      setpgid(pid, pid);
      foreground.give(pid);
      exec = read_exec_report(report[0], held);
      status = wait_for(pid, held, foreground);
    }
    close(report[0]);
  }

  if (terminal_ != nullptr) terminal_->take_back();
  console_.repaint();
  if (pid < 0) {
    report_failure("Insufficient memory\r\n");
    return 1;
  }
  if (!exec) {
    report_failure(bad_command);
    return 1;
  }
  if (!streams.finish() && status == 0) {
    report_failure("Insufficient disk space\r\n");
    return 1;
  }
  return status;
}

}  // namespace platform
