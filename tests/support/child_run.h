// Helpers of the machine's tests: a body run in a child process with its
// output collected (for the ways a run ends), a pipe that never ends, a
// terminal that says when it is given back, and small file helpers.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "platform/machine/machine.h"
#include "platform/terminal/terminal_backend.h"
#include "tests/support/temp_tree.h"

namespace testing_support {


// A run of body() in a child process whose standard output and standard
// error are collected together.
// The child says "ready" on its output when the parent should act (send a
// signal); it is killed by an alarm if it hangs.
struct ChildRun {
  int status = -1;  // exit status, or 128 + signal when killed
  std::string output;
};

inline ChildRun run_in_child(const std::function<void()>& body,
                      const std::function<void(pid_t)>& when_ready = {}) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[1]);
    // A shell's background job starts with SIGINT ignored, which the
    // machine would keep as it keeps nohup's choice; the tests want the
    // signals as an interactive start has them.
    for (int sig : platform::ending_signals()) std::signal(sig, SIG_DFL);
    alarm(20);
    body();
    std::_Exit(120);  // body is expected to end the program itself
  }
  close(fds[1]);
  ChildRun run;
  char buf[512];
  bool signalled = false;
  for (;;) {
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    run.output.append(buf, static_cast<std::size_t>(n));
    if (when_ready && !signalled && run.output.find("ready\n") != std::string::npos) {
      signalled = true;
      when_ready(pid);
    }
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

inline void say_ready() {
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
}

// A run of body() sent SIGTERM 300 ms after it says ready, while it is at
// work, and the time from the signal to the child's end.
struct TerminatedRun {
  ChildRun run;
  std::chrono::steady_clock::duration took{};
};

inline TerminatedRun run_terminated_at_work(const std::function<void()>& body) {
  std::chrono::steady_clock::time_point sent;
  TerminatedRun t;
  t.run = run_in_child(body, [&](pid_t pid) {
    usleep(300 * 1000);
    sent = std::chrono::steady_clock::now();
    kill(pid, SIGTERM);
  });
  t.took = std::chrono::steady_clock::now() - sent;
  return t;
}

// In a child run: standard input becomes a pipe holding text whose writing
// end stays open, so a read past text waits for ever.
inline void read_from_open_pipe(const std::string& text) {
  int fds[2];
  if (pipe(fds) != 0) std::_Exit(98);
  if (write(fds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::_Exit(98);
  dup2(fds[0], STDIN_FILENO);
  close(fds[0]);
}

// A terminal that says on standard output when it is given back.
class MarkingTerminal : public platform::TerminalBackend {
 public:
  void present(std::span<const std::uint8_t, platform::screen_image_bytes>, int, int,
               platform::CursorShape) override {}
  std::optional<std::uint16_t> next_key(bool) override { return std::nullopt; }
  bool key_waiting() override { return false; }
  void hand_over() override {}
  void take_back() override {}
  void restore() override {
    std::fputs("[terminal restored]\n", stdout);
    std::fflush(stdout);
  }
};

inline void install_terminal_machine() {
  platform::MachineSetup setup;
  setup.open_terminal = [](platform::Console&) { return std::make_unique<MarkingTerminal>(); };
  platform::install_machine(std::make_unique<platform::Machine>(std::move(setup)));
}

inline std::filesystem::path make_temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "machine-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

inline void touch(const std::filesystem::path& p) { std::ofstream(p) << "x"; }

inline std::string trimmed_row(platform::Console& console, int y) {
  std::string row = console.row_text(y);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

}  // namespace testing_support
