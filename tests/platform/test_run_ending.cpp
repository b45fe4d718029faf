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
void start_headless_machine(const fs::path& dir, const fs::path& swap) {
  platform::Settings settings;
  settings.screen = "headless";
  settings.drives = "A=" + dir.string();
  platform::start_machine(settings, "machine_test");
  platform::register_cleanup_file(swap.string());
}

// Writes program name with the shell text into dir, runs it from a headless
// machine in a child run and sends SIGTERM once it is ready; the run must
// end with 128 + SIGTERM and its swap file deleted.
void end_program_run_by_sigterm(const fs::path& dir, const char* name, const char* text) {
  std::ofstream(dir / name) << text;
  fs::permissions(dir / name, fs::perms::owner_all);
  const fs::path swap = dir / "win.dat";
  touch(swap);
  const ChildRun run = run_in_child(
      [&] {
        start_headless_machine(dir, swap);
        platform::run_command(name);
        std::_Exit(121);  // the signal should have ended the run first
      },
      [&](pid_t pid) { kill(pid, SIGTERM); });
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.output;
  EXPECT_FALSE(fs::exists(swap));
}

TEST(Signals, EndTheRunAtTheNextWaitWithFilesDeleted) {
  const SignalCase cases[] = {
      {SIGTERM, "SIGTERM"},     {SIGINT, "SIGINT"},       {SIGHUP, "SIGHUP"},
      {SIGQUIT, "SIGQUIT"},     {SIGUSR1, "SIGUSR1"},     {SIGUSR2, "SIGUSR2"},
      {SIGALRM, "SIGALRM"},     {SIGPIPE, "SIGPIPE"},     {SIGXFSZ, "SIGXFSZ"},
      {SIGXCPU, "SIGXCPU"},     {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"},
      {SIGIO, "SIGIO"},         {SIGPWR, "SIGPWR"},       {SIGRTMIN, "SIGRTMIN"},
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
  const testing_support::TempTree tree("machine-test");
  const fs::path dir = tree.root();
  end_program_run_by_sigterm(dir, "SLEEPER",
                             "#!/bin/sh\necho $$ > child.pid\necho ready\ntrap '' TERM\n"
                             "exec sleep 30 >/dev/null 2>&1\n");
  pid_t child = 0;
  std::ifstream(dir / "child.pid") >> child;
  ASSERT_GT(child, 0);
  const bool running = kill(child, 0) == 0;
  if (running) kill(child, SIGKILL);  // not left to sleep on beside the runs that follow
  EXPECT_FALSE(running) << "the child program is still running";
}

TEST(Signals, EndTheChildsWholeProcessGroup) {
  // The child starts a program of its own that ignores SIGTERM and waits
  // for it: the signal ends the child, and SIGKILL after it what the child
  // left behind in its group.
  const testing_support::TempTree tree("machine-test");
  const fs::path dir = tree.root();
  end_program_run_by_sigterm(dir, "STARTER",
                             "#!/bin/sh\n(trap '' TERM; exec sleep 30 >/dev/null 2>&1) &\n"
                             "echo $! > grandchild.pid\necho ready\nwait\n");
  pid_t grandchild = 0;
  std::ifstream(dir / "grandchild.pid") >> grandchild;
  ASSERT_GT(grandchild, 0);
  // Reaped by init by now, or at worst a zombie waiting for it. A loaded
  // machine may take a while to end it; the bound only matters when it
  // does not end.
  bool running = false;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < give_up) {
    std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
    std::string line;
    running = std::getline(stat, line) && line.find(") Z ") == std::string::npos;
    if (!running) break;
    usleep(20 * 1000);
  }
  if (running) kill(grandchild, SIGKILL);
  EXPECT_FALSE(running) << "the child's own program is still running";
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
