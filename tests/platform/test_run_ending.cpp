// Every way a run ends (end_program, signals, exit) with its files deleted
// and the terminal given back.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include <vector>

#include "platform/machine/machine.h"
#include "platform/terminal/terminal_backend.h"
#include "tests/support/child_run.h"
#include "tests/support/headless_machine.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

TEST(EndProgramDeathTest, DeletesTheRegisteredFilesAndExitsWithTheStatus) {
  const fs::path dir = make_temp_dir();
  const fs::path swap = dir / "win.dat", other = dir / "menutemp.dat", kept = dir / "keep.txt";
  touch(swap);
  touch(other);
  touch(kept);
  platform::install_machine(nullptr);
  EXPECT_EXIT(
      {
        platform::register_cleanup_file(swap.string());
        platform::register_cleanup_file(other.string());
        platform::register_cleanup_file(kept.string());
        platform::unregister_cleanup_file(kept.string());
        platform::end_program(7);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_FALSE(fs::exists(swap));
  EXPECT_FALSE(fs::exists(other));
  EXPECT_TRUE(fs::exists(kept));
  fs::remove_all(dir);
}

struct ScreenCase {
  const char* what;
  std::function<void(platform::Console&)> draw;
  int status;          // the status the program ends with
  std::string output;  // what the user's shell shows after the end
};

void write_failure_message(platform::Console& c) {
  c.write_text("Enter Destination drive: c\r\n");
  c.write_text("Install.sys file not found!\r\n");
}

TEST(EndProgram, GivesTheTerminalBackAndLeavesTheMessageReadable) {
  const ScreenCase cases[] = {
      {"start-up failure message",
       [](platform::Console& c) {
         write_failure_message(c);
         c.put_cell(5, 10, 'Z', 0x07);  // below the cursor: not printed
       },
       3, "[terminal restored]\nEnter Destination drive: c\nInstall.sys file not found!\n"},
      {"cleared at the end", [](platform::Console& c) { c.clear_screen(); }, 3,
       "[terminal restored]\n"},
      {"a normal end takes its screen along", write_failure_message, 0,
       "[terminal restored]\n"},
      {"so does an end by a signal", write_failure_message, 128 + 15,
       "[terminal restored]\n"},
      {"blank rows above and between",
       [](platform::Console& c) {
         c.clear_screen();
         c.move_cursor(3, 2);
         c.write_text("one   ");
         c.move_cursor(1, 4);
         c.write_text("\xDA\xC4 two");
       },
       3, "[terminal restored]\n  one\n\n\xE2\x94\x8C\xE2\x94\x80 two\n"},
  };
  for (const ScreenCase& c : cases) {
    const ChildRun run = run_in_child([&] {
      install_terminal_machine();
      c.draw(platform::console());
      platform::end_program(c.status);
    });
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_EQ(run.output, c.output) << c.what;
  }
}

TEST(EndProgram, AnExitOtherwiseStillGivesTheTerminalBack) {
  const ChildRun run = run_in_child([] {
    install_terminal_machine();
    platform::console().write_text("bye\r\n");
    std::exit(4);
  });
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.output, "[terminal restored]\n");
}

struct SignalCase {
  int sig;
  const char* name;
};

// In a child run: a headless machine on drive A = dir, with swap registered
// for deletion as the window library registers its swap files.
void start_headless_machine(const fs::path& dir, const fs::path& swap,
                            const char* host_programs = "") {
  platform::Settings settings;
  settings.screen = "headless";
  settings.drives = "A=" + dir.string();
  settings.host_programs = host_programs;
  platform::start_machine(settings, "machine_test");
  platform::register_cleanup_file(swap.string());
}

// Writes program name with the shell text into dir, runs it from a headless
// machine in a child run (host programs run as host_programs says) and
// sends SIGTERM once it is ready; the run must end with 128 + SIGTERM and
// its swap file deleted.
void end_program_run_by_sigterm(const fs::path& dir, const char* name, const std::string& text,
                                const char* host_programs) {
  std::ofstream(dir / name) << text;
  fs::permissions(dir / name, fs::perms::owner_all);
  const fs::path swap = dir / "win.dat";
  touch(swap);
  const ChildRun run = run_in_child(
      [&] {
        start_headless_machine(dir, swap, host_programs);
        platform::run_command(name);
        std::_Exit(121);  // the signal should have ended the run first
      },
      [&](pid_t pid) { kill(pid, SIGTERM); });
  EXPECT_EQ(run.status, 128 + SIGTERM) << host_programs << ": " << run.output;
  EXPECT_FALSE(fs::exists(swap));
}

// The processes (zombies left out) with word among their arguments. By an
// argument, not a process id: a program in the sandbox knows only the id
// of its own namespace.
std::vector<pid_t> processes_with_argument(const std::string& word) {
  std::vector<pid_t> found;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string id = e.path().filename();
    if (id.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string args;
    std::string line;
    // A process that ends while it is read fails the read (ESRCH), which
    // the stream reports by an exception: it is gone, which is what counts.
    try {
      std::ifstream cmdline(e.path() / "cmdline");
      args.assign(std::istreambuf_iterator<char>(cmdline), {});
      std::ifstream stat(e.path() / "stat");
      std::getline(stat, line);
    } catch (const std::exception&) {
      continue;
    }
    if (line.find(") Z ") != std::string::npos) continue;
    for (std::size_t at = 0; at < args.size();) {
      const std::size_t end = args.find('\0', at);
      if (args.substr(at, end - at) == word) found.push_back(std::stoi(id));
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
  return found;
}

// Waits until no process holds word among its arguments (a loaded machine
// may take a while; the bound matters only when one stays); kills what is
// left. True when none was left.
bool none_left_with(const std::string& word) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!processes_with_argument(word).empty() && std::chrono::steady_clock::now() < give_up)
    usleep(20 * 1000);
  const std::vector<pid_t> left = processes_with_argument(word);
  for (pid_t p : left) kill(p, SIGKILL);
  return left.empty();
}

TEST(Signals, EndTheRunAtTheNextWaitWithFilesDeleted) {
  const SignalCase cases[] = {
      {SIGTERM, "SIGTERM"},     {SIGINT, "SIGINT"},       {SIGHUP, "SIGHUP"},
      {SIGQUIT, "SIGQUIT"},     {SIGUSR1, "SIGUSR1"},     {SIGUSR2, "SIGUSR2"},
      {SIGALRM, "SIGALRM"},     {SIGPIPE, "SIGPIPE"},     {SIGXFSZ, "SIGXFSZ"},
      {SIGXCPU, "SIGXCPU"},     {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"},
      {SIGIO, "SIGIO"},         {SIGPWR, "SIGPWR"},       {SIGSYS, "SIGSYS"},
      {SIGRTMIN, "SIGRTMIN"},
      {SIGRTMAX, "SIGRTMAX"},
  };
  for (const SignalCase& c : cases) {
    const fs::path dir = make_temp_dir();
    const fs::path swap = dir / "win.dat";
    touch(swap);
    const ChildRun run = run_in_child(
        [&] {
          start_headless_machine(dir, swap);
          say_ready();
          for (;;) {
            platform::check_signals();
            usleep(1000);
          }
        },
        [&](pid_t pid) { kill(pid, c.sig); });
    EXPECT_EQ(run.status, 128 + c.sig) << c.name << "\n" << run.output;
    EXPECT_FALSE(fs::exists(swap)) << c.name;
    fs::remove_all(dir);
  }
}

TEST(Signals, EndAChildProgramThatIgnoresThemBeforeTheRunEnds) {
  // The child ignores SIGTERM and would sleep on: the run must not end and
  // leave it running on the terminal it gave back.
  for (const char* mode : {"direct", "sandbox"}) {
    const testing_support::TempTree tree("machine-test");
    const std::string token = "29." + std::to_string(getpid()) + "1";
    end_program_run_by_sigterm(tree.root(), "SLEEPER",
                               "#!/bin/sh\necho ready\ntrap '' TERM\nexec sleep " + token +
                                   " >/dev/null 2>&1\n",
                               mode);
    EXPECT_TRUE(none_left_with(token)) << mode << ": the child program is still running";
  }
}

TEST(Signals, EndTheChildsWholeProcessGroup) {
  // The child starts a program of its own that ignores SIGTERM and waits
  // for it: the signal ends the child, and SIGKILL after it what the child
  // left behind in its group (in the sandbox, all of it goes with the
  // sandbox).
  for (const char* mode : {"direct", "sandbox"}) {
    const testing_support::TempTree tree("machine-test");
    const std::string token = "29." + std::to_string(getpid()) + "2";
    end_program_run_by_sigterm(tree.root(), "STARTER",
                               "#!/bin/sh\n(trap '' TERM; exec sleep " + token +
                                   " >/dev/null 2>&1) &\necho ready\nwait\n",
                               mode);
    EXPECT_TRUE(none_left_with(token)) << mode << ": the child's own program is still running";
  }
}

TEST(Signals, EndARedirectedReadThatWaitsOnAPipe) {
  struct Case {
    const char* what;
    bool before;  // raised by the program itself before the read, or sent while it waits
  };
  const Case cases[] = {{"raised before the read", true}, {"sent while it waits", false}};
  for (const Case& c : cases) {
    const testing_support::TempTree tree("machine-test");
    const fs::path swap = tree / "win.dat";
    touch(swap);
    const ChildRun run = run_in_child(
        [&] {
          read_from_open_pipe("");
          start_headless_machine(tree.root(), swap);
          if (c.before) {
            raise(SIGTERM);
          } else {
            say_ready();
          }
          char out[2];
          platform::scan_one_char(out);
          std::_Exit(121);  // the signal should have ended the run first
        },
        [&](pid_t pid) { kill(pid, SIGTERM); });
    EXPECT_EQ(run.status, 128 + SIGTERM) << c.what << "\n" << run.output;
    EXPECT_FALSE(fs::exists(swap)) << c.what;
  }
}

TEST(Signals, OneIgnoredAtTheStartStaysIgnoredAndDoesNotEndTheRun) {
  // As under nohup: SIGHUP ignored by whoever started the program.
  const testing_support::TempTree tree("machine-test");
  const fs::path swap = tree / "win.dat";
  touch(swap);
  const ChildRun run = run_in_child(
      [&] {
        std::signal(SIGHUP, SIG_IGN);
        start_headless_machine(tree.root(), swap);
        struct sigaction hup {};
        struct sigaction term {};
        sigaction(SIGHUP, nullptr, &hup);
        sigaction(SIGTERM, nullptr, &term);
        if (hup.sa_handler != SIG_IGN) std::_Exit(101);
        if (term.sa_handler == SIG_DFL || term.sa_handler == SIG_IGN) std::_Exit(102);
        raise(SIGHUP);
        platform::check_signals();
        std::fputs("still running\n", stdout);
        std::fflush(stdout);
        raise(SIGTERM);
        platform::check_signals();
        std::_Exit(103);
      });
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.output;
  EXPECT_EQ(run.output, "still running\n");
  EXPECT_FALSE(fs::exists(swap));
}

TEST(Signals, NothingHappensWithoutOne) {
  const ChildRun run = run_in_child([] {
    platform::install_machine(nullptr);
    for (int i = 0; i < 3; ++i) platform::check_signals();
    std::fputs("still running\n", stdout);
    std::exit(0);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "still running\n");
}

}  // namespace
