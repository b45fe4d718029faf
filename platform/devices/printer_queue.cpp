// LPT1 on the machine's print queue: each job is one run of the print
// command, which reads the job's bytes on its standard input. The command
// starts at a job's first byte, with an argument vector (never a shell), in a
// process group of its own (a Ctrl+C at the terminal must not cut the job
// short), with its output thrown away (it would land on the program's
// screen). The end of a job closes the pipe; the command's exit is taken at
// the next request, and a command that could not start, exited non-zero or
// stopped reading makes that request answer I/O error.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/devices/printer.h"
#include "platform/devices/printer_io.h"

extern char** environ;

namespace platform {

namespace {

// How long the end of the program waits for the last job's command.
constexpr auto final_wait = std::chrono::seconds(10);

int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  const long fd = syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
  }
#endif
  (void)pid;
  return -1;
}

// The child's set-up: stdin from the pipe, stdout and stderr to /dev/null,
// its own process group, default signal actions and no blocked signals.
pid_t spawn_command(const std::vector<std::string>& argv, int stdin_fd) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, stdin_fd, STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                      POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc == 0 ? pid : -1;
}

}  // namespace

QueuePrinter::QueuePrinter(std::vector<std::string> argv, BusyPacing pacing)
    : argv_(std::move(argv)), polls_(pacing) {}

QueuePrinter::~QueuePrinter() {
  end_job();
  // Bounded: a print command that hangs is left to run on its own.
  command_running(final_wait);
  if (pidfd_ >= 0) ::close(pidfd_);
}

bool QueuePrinter::command_running(Clock::Duration wait) {
  if (pid_ < 0) return false;
  SystemClock clock;
  const Clock::Duration end = clock.now() + wait;
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_ || (r < 0 && errno != EINTR)) {
      if (r == pid_ && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) failed_ = true;
      pid_ = -1;
      if (pidfd_ >= 0) ::close(pidfd_);
      pidfd_ = -1;
      return false;
    }
    const Clock::Duration left = end - clock.now();
    if (left <= Clock::Duration::zero()) return true;
    // At most a millisecond at a time; the pidfd wakes the wait at once.
    const Clock::Duration step = std::min<Clock::Duration>(left, std::chrono::milliseconds(1));
    if (pidfd_ >= 0) {
      wait_on_fd(pidfd_, true, step);
    } else {
      clock.sleep(step);
    }
  }
}

bool QueuePrinter::start_job() {
  if (argv_.empty()) return false;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  const pid_t pid = spawn_command(argv_, fds[0]);
  ::close(fds[0]);
  if (pid < 0) {
    ::close(fds[1]);
    return false;
  }
  fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  pipe_ = fds[1];
  pid_ = pid;
  pidfd_ = open_pidfd(pid);
  polls_.reset();
  return true;
}

void QueuePrinter::fail_job() {
  if (pipe_ >= 0) ::close(pipe_);
  pipe_ = -1;
  // The command stopped reading: its job is lost whatever it answers.
  if (pid_ > 0) kill(-pid_, SIGTERM);
  command_running(final_wait);
  failed_ = true;
  polls_.reset();
}

void QueuePrinter::end_job() {
  if (pipe_ >= 0) ::close(pipe_);
  pipe_ = -1;
  polls_.reset();
}

std::uint8_t QueuePrinter::status() {
  if (pipe_ < 0 && pid_ >= 0) {
    // The last job's command may still be at work; the next job waits for
    // it, so that its exit is known before more is sent. Paced like a busy
    // device: most polls do not even ask.
    if (!polls_.may_look()) return printer_status::busy;
    if (command_running(polls_.look_wait())) {
      polls_.busy();
      return printer_status::busy;
    }
    polls_.reset();
  }
  if (failed_) {
    failed_ = false;
    return printer_status::io_error;
  }
  if (pipe_ < 0) return printer_status::ready;  // a job starts at the next byte
  switch (polls_.status(pipe_)) {
    case PacedPolls::Answer::ready: return printer_status::ready;
    case PacedPolls::Answer::busy: return printer_status::busy;
    case PacedPolls::Answer::failed: break;
  }
  fail_job();
  failed_ = false;
  return printer_status::io_error;
}

std::uint8_t QueuePrinter::print(std::uint8_t byte) {
  if (pipe_ < 0) {
    const std::uint8_t s = status();
    if (s != printer_status::ready) return s == printer_status::busy ? printer_status::not_taken : s;
    if (!start_job()) return printer_status::io_error;
  }
  switch (polls_.print(pipe_, byte)) {
    case PacedPolls::Answer::ready: return printer_status::ready;
    case PacedPolls::Answer::busy: return printer_status::not_taken;
    case PacedPolls::Answer::failed: break;
  }
  fail_job();
  failed_ = false;
  return printer_status::io_error;
}

}  // namespace platform
