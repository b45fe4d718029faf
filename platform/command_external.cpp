// Programs run by the command interpreter: looked up as DOS looks them up,
// run on the host directly (never through a shell) with an argument vector.
//
// The name is tried as given and, when it has no extension, with .COM, .EXE
// and .BAT appended, each found without regard to case, in the current
// directory of the current drive or at the DOS path given. The first
// candidate that is a host executable runs: a regular file with an execute
// bit that starts with an ELF header or "#!". A candidate that is not (a DOS
// binary, a batch file that is no host script) is passed over, and a name
// with no runnable candidate gives "Bad command or file name".
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>

#include "platform/command_interpreter.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/held_signals.h"
#include "platform/run_ending.h"
#include "platform/terminal.h"

namespace platform {

namespace {

constexpr std::string_view bad_command = "Bad command or file name\r\n";

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool is_host_executable(const std::string& host) {
  struct stat st {};
  if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0111) == 0)
    return false;
  std::FILE* f = std::fopen(host.c_str(), "rb");
  if (f == nullptr) return false;
  std::array<char, 4> head{};
  const std::size_t n = std::fread(head.data(), 1, head.size(), f);
  std::fclose(f);
  const bool elf = n == 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
  const bool script = n >= 2 && head[0] == '#' && head[1] == '!';
  return elf || script;
}

std::optional<std::string> find_program(const DosFiles& dos, const std::string& name) {
  const auto sep = name.find_last_of("\\/:");
  const std::string dir = sep == std::string::npos ? std::string() : name.substr(0, sep + 1);
  const std::string base = sep == std::string::npos ? name : name.substr(sep + 1);
  if (base.empty() || base == "." || base == ".." || dos_names::has_wildcard(base))
    return std::nullopt;
  std::vector<std::string> candidates{base};
  if (base.find('.') == std::string::npos)
    for (const char* ext : {".COM", ".EXE", ".BAT"}) candidates.push_back(base + ext);
  for (const std::string& c : candidates) {
    const auto host = dos.host_path(dir + c);
    if (host && is_host_executable(*host)) return *host;
  }
  return std::nullopt;
}

// A word that names a DOS path (a drive letter and colon in front, or a
// backslash in it) becomes the host path; a final separator is kept, so
// that "C:\DEMO\" still reads as a directory. Other words stay as they are.
std::string host_argument(const DosFiles& dos, const std::string& word) {
  const bool drive = word.size() >= 2 && is_letter(word[0]) && word[1] == ':';
  if (!drive && word.find('\\') == std::string::npos) return word;
  auto host = dos.host_path(word);
  if (!host) return word;
  const char last = word.back();
  if ((last == '\\' || last == '/') && host->back() != '/') *host += '/';
  return *host;
}

// The child's side of the fork: default signal handling, no descriptor of
// ours but standard input, output and error, then the program. Only
// async-signal-safe calls; a failure writes errno to the report pipe.
[[noreturn]] void exec_child(const char* path, char* const* argv, const char* cwd,
                             int report_fd) {
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU,
                  SIGWINCH, SIGALRM})
    std::signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);  // the report pipe is close-on-exec already
  int error = 0;
  if (chdir(cwd) != 0) {
    error = errno;
  } else {
    execv(path, argv);
    error = errno;
  }
  [[maybe_unused]] const ssize_t n = write(report_fd, &error, sizeof error);
  _exit(127);
}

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

  void sleep(const HeldSignals& held) const { held.sleep_on(fd_, fd_ >= 0 ? -1 : 50); }

 private:
  int fd_;
};

// A signal that ends this program ends its child too: the child gets the
// same signal, a few seconds to go, then SIGKILL, and is reaped before the
// program ends, so nothing keeps running on the terminal given back.
[[noreturn]] void end_child_and_exit(pid_t pid, int sig) {
  kill(pid, sig);
  int status = 0;
  for (int tries = 0; tries < 60; ++tries) {
    if (waitpid(pid, &status, WNOHANG) != 0) break;
    usleep(50 * 1000);
  }
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  check_signals();
  std::_Exit(128 + sig);  // check_signals ends the run; this is never reached
}

// Waits for the child, ending it and the run on a signal. The exit status,
// or 128 + the signal that ended it.
int wait_for(pid_t pid, const HeldSignals& held) {
  const ChildWatch watch(pid);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return 127;
    if (const int sig = pending_signal_number(); sig != 0) end_child_and_exit(pid, sig);
    watch.sleep(held);
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}

// The errno the child reported before exec, or 0 when exec succeeded (the
// pipe closed without a word). A signal stops the listening; the wait for
// the child deals with it.
int read_exec_report(int fd, const HeldSignals& held) {
  int error = 0;
  for (;;) {
    if (!held.sleep_on(fd, -1)) return 0;
    const ssize_t n = read(fd, &error, sizeof error);
    if (n == static_cast<ssize_t>(sizeof error)) return error;
    if (n < 0 && errno == EINTR) continue;
    return 0;
  }
}

}  // namespace

// A program that could not be started is reported at once: the caller may
// draw over the screen before it next waits, and the user must still see why
// nothing ran.
void CommandInterpreter::report_failure(std::string_view message) {
  console_.write_text(message);
  console_.flush();
}

int CommandInterpreter::run_external(const std::string& name,
                                     const std::vector<std::string>& args) {
  const auto program = find_program(dos_, name);
  const auto cwd = dos_.host_path(".");
  if (!program || !cwd) {
    report_failure(bad_command);
    return 1;
  }

  std::vector<std::string> words{*program};
  for (const std::string& a : args) words.push_back(host_argument(dos_, a));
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

  int exec_error = 0;
  int status = 1;
  pid_t pid = -1;
  {
    // The signals that end the program are held back from fork until the
    // wait for the child: each wait lets them in only while it sleeps, so a
    // signal that comes just before a wait cannot be missed and leave the
    // program asleep until the child ends by itself.
    const HeldSignals held;
    pid = fork();
    if (pid == 0) exec_child(program->c_str(), argv.data(), cwd->c_str(), report[1]);
    close(report[1]);
    if (pid > 0) {
      exec_error = read_exec_report(report[0], held);
      status = wait_for(pid, held);
    }
    close(report[0]);
  }

  if (terminal_ != nullptr) terminal_->take_back();
  console_.repaint();
  if (pid < 0) {
    report_failure("Insufficient memory\r\n");
    return 1;
  }
  if (exec_error != 0) {
    report_failure(bad_command);
    return 1;
  }
  return status;
}

}  // namespace platform
