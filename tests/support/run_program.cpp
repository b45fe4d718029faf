#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace testing_support {

std::filesystem::path build_path(const std::string& relative) {
  return std::filesystem::path(WINLIB_BUILD_DIR) / relative;
}

std::filesystem::path build_program(const std::string& name) { return build_path("bin/" + name); }

ProgramRun run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const std::filesystem::path& dir,
                       const std::map<std::string, std::string>& env,
                       const std::string& stdin_text, int timeout_seconds) {
  ProgramRun run;
  int in_pipe[2];
  int out_pipe[2];
  if (pipe(in_pipe) != 0) return run;
  if (pipe(out_pipe) != 0) {
    close(in_pipe[0]);
    close(in_pipe[1]);
    return run;
  }
  // A program that ends before reading all its input must not take the
  // test program down with SIGPIPE: the write then fails with EPIPE.
  signal(SIGPIPE, SIG_IGN);

  const pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no controlling terminal: /dev/tty cannot be opened
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(out_pipe[1], 2);
    close(in_pipe[0]);
    close(in_pipe[1]);
    close(out_pipe[0]);
    close(out_pipe[1]);
    if (chdir(dir.c_str()) != 0) _exit(126);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    std::string path = program.string();
    argv.push_back(path.data());
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  if (pid < 0) {
    close(in_pipe[1]);
    close(out_pipe[0]);
    return run;  // status -1: it never ran
  }

  // Input and output go through one loop under the deadline, so a program
  // that writes without reading cannot block the harness.
  int input = in_pipe[1];
  std::size_t written = 0;
  if (stdin_text.empty()) {
    close(input);
    input = -1;
  } else {
    fcntl(input, F_SETFL, fcntl(input, F_GETFL) | O_NONBLOCK);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  bool open = true;
  char buffer[4096];
  while (open && std::chrono::steady_clock::now() < deadline) {
    pollfd p[2] = {{out_pipe[0], POLLIN, 0}, {input, POLLOUT, 0}};
    if (poll(p, input >= 0 ? 2 : 1, 100) <= 0) continue;
    if (input >= 0 && (p[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n = write(input, stdin_text.data() + written, stdin_text.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (written == stdin_text.size() || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        close(input);
        input = -1;
      }
    }
    if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t n = read(out_pipe[0], buffer, sizeof buffer);
      if (n <= 0 && !(n < 0 && errno == EINTR)) {
        open = false;
      } else if (n > 0) {
        run.output.append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  if (input >= 0) close(input);
  close(out_pipe[0]);
  // Its output closed, the program has ended or is about to; one that
  // closed its output and runs on is given a few seconds more at most.
  int wstatus = 0;
  pid_t done = 0;
  if (!open) {
    using Clock = std::chrono::steady_clock;
    const auto end_by = std::max(deadline, Clock::now() + std::chrono::seconds(5));
    while ((done = waitpid(pid, &wstatus, WNOHANG)) == 0 && Clock::now() < end_by) {
      poll(nullptr, 0, 10);
    }
  }
  if (done != pid) {
    // The program (a session leader) and whatever it started, which may be
    // what kept the output open: nothing of a failed run is left running.
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    return run;  // status -1: it did not end in time
  }
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return run;
}

}  // namespace testing_support
