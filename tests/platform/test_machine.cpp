// The machine of a program run: its set-up from the settings, the formatted
// read of standard input, and every way a run ends (end_program, signals,
// exit) with its files deleted and the terminal given back.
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
#include "tests/support/headless_machine.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HeadlessMachine;

// A run of body() in a child process whose standard output and standard
// error are collected together.
// The child says "ready" on its output when the parent should act (send a
// signal); it is killed by an alarm if it hangs.
struct ChildRun {
  int status = -1;  // exit status, or 128 + signal when killed
  std::string output;
};

ChildRun run_in_child(const std::function<void()>& body,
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

void say_ready() {
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
}

// In a child run: standard input becomes a pipe holding text whose writing
// end stays open, so a read past text waits for ever.
void read_from_open_pipe(const std::string& text) {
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

void install_terminal_machine() {
  platform::MachineSetup setup;
  setup.open_terminal = [](platform::Console&) { return std::make_unique<MarkingTerminal>(); };
  platform::install_machine(std::make_unique<platform::Machine>(std::move(setup)));
}

fs::path make_temp_dir() {
  std::string pattern = (fs::temp_directory_path() / "machine-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

void touch(const fs::path& p) { std::ofstream(p) << "x"; }

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string trimmed_row(platform::Console& console, int y) {
  std::string row = console.row_text(y);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

// ---------------------------------------------------------------------------
// scan_one_char

struct KeyboardScanCase {
  const char* keys;  // key script
  char stored;
  std::vector<std::string> rows;  // the screen's first rows after the read
  int cursor_row;
};

TEST(ScanOneChar, ReadsALineFromTheKeyboardWithEchoAndEditing) {
  const KeyboardScanCase cases[] = {
      {"c Enter", 'c', {"c", ""}, 2},
      {"\"  \" Enter Enter \"  d  \" Enter", 'd', {"", "", "  d", ""}, 4},
      {"x y Backspace Backspace Backspace z Enter", 'z', {"z"}, 2},
      {"a b Esc q Enter", 'q', {"ab\\", "q"}, 3},
      {"Up F1 Home e Enter", 'e', {"e"}, 2},
      {"\"xyz\" Enter", 'x', {"xyz"}, 2},
  };
  for (const KeyboardScanCase& c : cases) {
    HeadlessMachine m;
    std::vector<std::uint16_t> keys;
    std::string error;
    ASSERT_TRUE(platform::parse_key_script(c.keys, keys, error)) << error;
    for (std::uint16_t k : keys) m.keys().push(k);
    // Keys after the line stay for the next read.
    m.keys().push(platform::key::esc);
    char out[2] = {'?', '?'};
    EXPECT_EQ(platform::scan_one_char(out), 1) << c.keys;
    EXPECT_EQ(out[0], c.stored) << c.keys;
    EXPECT_EQ(out[1], '\0') << c.keys;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(trimmed_row(m.console(), static_cast<int>(i) + 1), c.rows[i])
          << c.keys << ", row " << i + 1;
    }
    EXPECT_EQ(m.console().cursor_row(), c.cursor_row) << c.keys;
    EXPECT_EQ(m.console().cursor_column(), 1) << c.keys;
    EXPECT_EQ(m.keys().left(), 1u) << c.keys;
  }
}

TEST(ScanOneChar, EchoesAtTheCursor) {
  HeadlessMachine m;
  m.console().write_text("Enter Destination drive: ");
  m.keys().type("c\r");
  char out[2];
  ASSERT_EQ(platform::scan_one_char(out), 1);
  EXPECT_EQ(trimmed_row(m.console(), 1), "Enter Destination drive: c");
}

struct FileScanCase {
  const char* input;
  std::vector<int> results;  // of successive reads: the stored char, or -1
};

TEST(ScanOneChar, ReadsARedirectedFile) {
  const FileScanCase cases[] = {
      {"C\n", {'C', -1}},
      {"  \n\n  x\n", {'x', -1}},
      {"q", {'q', -1}},
      {"ab c\nd\n", {'a', 'd', -1}},
      {"\t\r\n  \n", {-1, -1}},
      {"", {-1}},
  };
  for (const FileScanCase& c : cases) {
    HeadlessMachine m;
    std::FILE* in = std::tmpfile();
    ASSERT_NE(in, nullptr);
    std::fputs(c.input, in);
    std::rewind(in);
    m.machine().redirected_input = in;
    for (std::size_t i = 0; i < c.results.size(); ++i) {
      char out[2] = {'?', '?'};
      const int r = platform::scan_one_char(out);
      if (c.results[i] < 0) {
        EXPECT_EQ(r, -1) << "input \"" << c.input << "\", read " << i;
      } else {
        EXPECT_EQ(r, 1) << "input \"" << c.input << "\", read " << i;
        EXPECT_EQ(out[0], c.results[i]) << "input \"" << c.input << "\", read " << i;
        EXPECT_EQ(out[1], '\0');
      }
    }
    // Nothing is echoed for a redirected read.
    EXPECT_EQ(trimmed_row(m.console(), 1), "");
    m.machine().redirected_input = nullptr;
    std::fclose(in);
  }
}

TEST(ScanOneChar, ASourceWithoutLineEndsGivesItsFirstCharacter) {
  // /dev/zero has no line end and no end: the read takes its first byte and
  // comes back rather than reading the rest of the line for ever.
  const testing_support::TempTree tree("machine-test");
  const ChildRun run = run_in_child([&] {
    if (std::freopen("/dev/zero", "r", stdin) == nullptr) std::_Exit(99);
    platform::Settings settings;
    settings.screen = "headless";
    settings.drives = "A=" + tree.root().string();
    platform::start_machine(settings, "machine_test");
    char out[2] = {'?', '?'};
    const int r = platform::scan_one_char(out);
    std::printf("%d %d %d\n", r, out[0], out[1]);
    std::fflush(stdout);
    std::_Exit(0);
  });
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "1 0 0\n");
}

TEST(ScanOneChar, ReadsAPipeLineByLineAndLeavesTheRestInIt) {
  // The writer keeps the pipe open: a read that waited for more input than
  // it needs would never come back. What the reads leave is still in the
  // pipe for a program run next.
  const testing_support::TempTree tree("machine-test");
  const ChildRun run = run_in_child([&] {
    read_from_open_pipe("x\n\n  y z\nrest\n");
    platform::Settings settings;
    settings.screen = "headless";
    settings.drives = "A=" + tree.root().string();
    platform::start_machine(settings, "machine_test");
    char first[2] = {'?', '?'};
    char second[2] = {'?', '?'};
    const int r1 = platform::scan_one_char(first);
    const int r2 = platform::scan_one_char(second);
    std::string rest(64, '\0');
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const ssize_t n = poll(&p, 1, 0) == 1 ? read(STDIN_FILENO, rest.data(), rest.size()) : 0;
    rest.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    std::printf("%d %c %d %c [%s]\n", r1, first[0], r2, second[0], rest.c_str());
    std::fflush(stdout);
    std::_Exit(0);
  });
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "1 x 1 y [rest\n]\n");
}

// ---------------------------------------------------------------------------
// Ending a run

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

// ---------------------------------------------------------------------------
// Setting up a run

class StartMachine : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    dir = make_temp_dir();
    fs::create_directories(dir / "A");
  }
  void TearDown() override { fs::remove_all(dir); }
  platform::Settings headless_settings() const {
    platform::Settings s;
    s.screen = "headless";
    s.drives = "A=" + (dir / "A").string();
    return s;
  }
  std::string write_keys(const std::string& text) const {
    std::ofstream(dir / "keys.txt") << text;
    return (dir / "keys.txt").string();
  }
};

TEST_F(StartMachine, HeadlessRunTakesKeysFromTheScriptAndDumpsEveryFrame) {
  platform::Settings s = headless_settings();
  s.key_script = write_keys("x Alt+X # the end\nEnter\n");
  s.screen_dump = (dir / "screen.txt").string();
  const ChildRun run = run_in_child([&] {
    platform::start_machine(s, "machine_test");
    auto& m = platform::machine();
    std::printf("terminal %d redirected %d\n", m.terminal != nullptr,
                m.redirected_input != nullptr);
    platform::console().write_text("first");
    std::printf("key %04X\n", platform::keyboard().read_key());
    platform::console().write_text(" second");
    std::printf("key %04X\n", platform::keyboard().read_key());
    std::printf("key %04X\n", platform::keyboard().read_key());
    std::fflush(stdout);
    platform::keyboard().read_key();  // used up: ends the run
  });
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output,
            "terminal 0 redirected 0\nkey 2D78\nkey 2D00\nkey 1C0D\n"
            "key script used up; no terminal to read keys from\n");
  const std::string dump = read_text(dir / "screen.txt");
  const auto frame1 = dump.find("=== frame 1, cursor 6,1 underline ===\nfirst ");
  const auto frame2 = dump.find("=== frame 2, cursor 13,1 underline ===\nfirst second ");
  EXPECT_NE(frame1, std::string::npos) << dump;
  EXPECT_NE(frame2, std::string::npos) << dump;
  EXPECT_LT(frame1, frame2);
  EXPECT_EQ(dump.find("=== frame 3"), std::string::npos) << "nothing changed after frame 2";
}

TEST_F(StartMachine, DumpFramesHoldTheWholeScreen) {
  platform::Settings s = headless_settings();
  s.screen_dump = (dir / "screen.txt").string();
  const ChildRun run = run_in_child([&] {
    platform::start_machine(s, "machine_test");
    platform::console().set_attribute(0x1E);
    platform::console().write_text("hi");
    platform::end_program(0);  // the end shows the last frame too
  });
  EXPECT_EQ(run.status, 0);
  std::istringstream lines(read_text(dir / "screen.txt"));
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  ASSERT_EQ(got.size(), 51u);  // separator, 25 rows of text, 25 of attributes
  EXPECT_EQ(got[1].substr(0, 3), "hi ");
  EXPECT_EQ(got[26].substr(0, 6), "1E1E07");
}

TEST_F(StartMachine, BadSettingsEndWithAMessageAndStatusOne) {
  struct Case {
    const char* what;
    std::function<void(platform::Settings&)> change;
    const char* message;
  };
  const Case cases[] = {
      {"unknown key name", [&](platform::Settings& s) { s.key_script = write_keys("Enter\nBogus"); },
       "machine_test: .*keys.txt: key script line 2: unknown key name \"Bogus\""},
      {"missing key script",
       [&](platform::Settings& s) { s.key_script = (dir / "missing.txt").string(); },
       "cannot read the key script .*missing.txt"},
      {"dump file in a missing directory",
       [&](platform::Settings& s) { s.screen_dump = (dir / "no" / "screen.txt").string(); },
       "cannot write the screen dump"},
  };
  for (const Case& c : cases) {
    platform::Settings s = headless_settings();
    c.change(s);
    EXPECT_EXIT(platform::start_machine(s, "/bin/machine_test"), ::testing::ExitedWithCode(1),
                c.message)
        << c.what;
  }
}

TEST_F(StartMachine, KeyScriptsAreBoundedRegularFiles) {
  struct Case {
    const char* what;
    std::function<std::string()> make;  // the key script's path
    const char* message;
  };
  const Case cases[] = {
      {"a directory", [&] { return dir.string(); },
       "cannot read the key script .*: Is a directory"},
      {"a device that never ends", [] { return std::string("/dev/zero"); },
       "cannot read the key script /dev/zero: not a regular file"},
      {"a named pipe with no writer",
       [&] {
         const fs::path fifo = dir / "keys.fifo";
         mkfifo(fifo.c_str(), 0600);
         return fifo.string();
       },
       "cannot read the key script .*keys.fifo: not a regular file"},
      {"a link that leads to itself",
       [&] {
         const fs::path loop = dir / "loop.txt";
         fs::create_symlink(loop, loop);
         return loop.string();
       },
       "cannot read the key script .*loop.txt: Too many levels of symbolic links"},
      {"one byte over 16 MiB",
       [&] {
         const fs::path big = dir / "big.txt";
         std::ofstream(big) << "Enter ";
         fs::resize_file(big, platform::key_script_max_bytes + 1);  // sparse
         return big.string();
       },
       "key script .*big.txt is larger than 16 MiB"},
  };
  for (const Case& c : cases) {
    platform::Settings s = headless_settings();
    s.key_script = c.make();
    EXPECT_EXIT(platform::start_machine(s, "machine_test"), ::testing::ExitedWithCode(1),
                c.message)
        << c.what;
  }
}

TEST_F(StartMachine, AnUnreadableKeyScriptGivesTheReason) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  platform::Settings s = headless_settings();
  s.key_script = write_keys("Enter");
  fs::permissions(s.key_script, fs::perms::none);
  EXPECT_EXIT(platform::start_machine(s, "machine_test"), ::testing::ExitedWithCode(1),
              "cannot read the key script .*keys.txt: Permission denied");
}

TEST_F(StartMachine, AKeyScriptOfExactly16MiBIsRead) {
  // Blanks up to the limit, the last key in its final bytes.
  const fs::path path = dir / "full.txt";
  {
    std::ofstream out(path, std::ios::binary);
    const std::string blanks(platform::key_script_max_bytes - 3, ' ');
    out << blanks << "Esc";
  }
  ASSERT_EQ(fs::file_size(path), platform::key_script_max_bytes);
  const platform::KeyScript script = platform::load_key_script(path.string());
  EXPECT_TRUE(script) << script.error;
  EXPECT_EQ(script.keys, std::vector<std::uint16_t>{platform::key::esc});
}

TEST_F(StartMachine, UsedUpKeysSayWhereKeysComeFrom) {
  struct Case {
    const char* what;
    bool scripted;
    std::string message;
  };
  const Case cases[] = {
      {"key script", true, "key script used up; no terminal to read keys from\n"},
      {"piped standard input, no key script", false,
       "no keys to read: there is no terminal and no key script, and standard input (a pipe "
       "or file) gives only the answers a program reads as text; put the keys in a key "
       "script and name it in WINLIB_KEYS\n"},
  };
  for (const Case& c : cases) {
    platform::Settings s = headless_settings();
    if (c.scripted) s.key_script = write_keys("");
    const ChildRun run = run_in_child([&] {
      read_from_open_pipe("C\n");
      platform::start_machine(s, "machine_test");
      platform::keyboard().read_key();
    });
    EXPECT_EQ(run.status, 2) << c.what;
    EXPECT_EQ(run.output, c.message) << c.what;
  }
}

TEST_F(StartMachine, AHeadlessRunThatFailsLeavesItsTextOnStandardError) {
  struct Case {
    const char* what;
    bool dump;
    int status;
    std::string output;
  };
  const Case cases[] = {
      {"failure, no screen dump", false, 1, "Install.sys file not found!\n"},
      {"failure recorded in the screen dump", true, 1, ""},
      {"a normal end", false, 0, ""},
      {"an end by a signal", false, 128 + SIGTERM, ""},
  };
  for (const Case& c : cases) {
    platform::Settings s = headless_settings();
    if (c.dump) s.screen_dump = (dir / "screen.txt").string();
    const ChildRun run = run_in_child([&] {
      platform::start_machine(s, "machine_test");
      platform::console().write_text("Install.sys file not found!\r\n");
      platform::end_program(c.status);
    });
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_EQ(run.output, c.output) << c.what;
  }
}

TEST_F(StartMachine, MalformedDriveMapEndsWithStatusOne) {
  platform::Settings s = headless_settings();
  s.drives = "A";
  EXPECT_EXIT(platform::start_machine(s, "machine_test"), ::testing::ExitedWithCode(1),
              "machine_test: ");
}

TEST_F(StartMachine, WithoutAKeyScriptARedirectedStandardInputIsRead) {
  const ChildRun run = run_in_child([&] {
    std::FILE* in = std::fopen((dir / "keys.txt").c_str(), "w");
    std::fputs(" b\n", in);
    std::fclose(in);
    if (std::freopen((dir / "keys.txt").c_str(), "r", stdin) == nullptr) std::exit(99);
    platform::start_machine(headless_settings(), "machine_test");
    char out[2];
    const int r = platform::scan_one_char(out);
    std::printf("%d %c %d\n", r, out[0], platform::scan_one_char(out));
    platform::end_program(0);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "1 b -1\n");
}

TEST_F(StartMachine, CommandsRunOnTheMachinesOwnScreenAndDrives) {
  // A host program on drive A that leaves a mark in the directory it runs in.
  const fs::path program = dir / "A" / "mark";
  std::ofstream(program) << "#!/bin/sh\necho marked > mark.txt\n";
  fs::permissions(program, fs::perms::owner_all);
  const ChildRun run = run_in_child([&] {
    platform::start_machine(headless_settings(), "machine_test");
    auto& console = platform::console();
    const int echo = platform::run_command("ECHO hello");
    const int mark = platform::run_command("MARK");
    const int missing = platform::run_command("NOSUCHPROGRAM");
    std::printf("%d %d %d\n", echo, mark, missing != 0);
    for (int y = 1; y <= 2; ++y) std::printf("[%s]\n", trimmed_row(console, y).c_str());
    std::fflush(stdout);
    std::_Exit(0);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "0 0 1\n[hello]\n[Bad command or file name]\n");
  EXPECT_EQ(read_text(dir / "A" / "mark.txt"), "marked\n");
}

struct EnvironmentCase {
  const char* screen;  // nullptr: unset
  bool headless;
};

TEST(SettingsFromEnvironment, ReadsThePlatformVariables) {
  const EnvironmentCase cases[] = {{nullptr, false}, {"terminal", false}, {"headless", true}};
  for (const EnvironmentCase& c : cases) {
    const ChildRun run = run_in_child([&] {
      setenv("WINLIB_DRIVES", "A=/tmp", 1);
      setenv("WINLIB_KEYS", "/tmp/k.txt", 1);
      setenv("WINLIB_SCREEN_DUMP", "/tmp/d.txt", 1);
      if (c.screen != nullptr) {
        setenv("WINLIB_SCREEN", c.screen, 1);
      } else {
        unsetenv("WINLIB_SCREEN");
      }
      const platform::Settings s = platform::Settings::from_environment();
      std::printf("%s|%s|%s|%d\n", s.drives.c_str(), s.key_script.c_str(),
                  s.screen_dump.c_str(), s.headless());
      std::exit(0);
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, std::string("A=/tmp|/tmp/k.txt|/tmp/d.txt|") + (c.headless ? "1" : "0") +
                              "\n")
        << (c.screen ? c.screen : "unset");
  }
}

TEST(StartMachineDeathTest, AnUnknownScreenIsABadSetting) {
  EXPECT_EXIT(
      {
        setenv("WINLIB_SCREEN", "headles", 1);
        // Read as it stands; the start says what is wrong with it.
        const platform::Settings s = platform::Settings::from_environment();
        if (s.screen != "headles") std::_Exit(3);
        platform::start_machine(s, "/some/where/platform_tests");
      },
      ::testing::ExitedWithCode(1),
      // Named by the program, as every other message of a bad setting is.
      "^platform_tests: WINLIB_SCREEN must be \"terminal\" or \"headless\", not \"headles\"");
}

// Every row of the settings table is read into its field, and --help lists
// every row with its meaning.
TEST(SettingsTable, EveryRowIsReadAndListed) {
  const ChildRun run = run_in_child([&] {
    for (const platform::Setting& row : platform::settings_table()) {
      setenv(row.variable, (std::string("value of ") + row.variable).c_str(), 1);
    }
    const platform::Settings s = platform::Settings::from_environment();
    for (const platform::Setting& row : platform::settings_table()) {
      if (s.*row.field != std::string("value of ") + row.variable) {
        std::printf("%s not read\n", row.variable);
      }
    }
    platform::print_settings(stdout, platform::settings_table());
    std::fflush(stdout);
    std::_Exit(0);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.find("not read"), std::string::npos) << run.output;
  for (const platform::Setting& row : platform::settings_table()) {
    const std::string first_line = std::string(row.meaning).substr(0, std::string(row.meaning).find('\n'));
    EXPECT_NE(run.output.find(std::string("  ") + row.variable + " "), std::string::npos)
        << row.variable << "\n" << run.output;
    EXPECT_NE(run.output.find(first_line + "\n"), std::string::npos) << run.output;
  }
}

TEST(InstallMachine, NullPutsBackAFreshHeadlessMachine) {
  {
    HeadlessMachine m;
    platform::console().write_text("old");
    EXPECT_EQ(trimmed_row(platform::console(), 1), "old");
  }
  platform::install_machine(nullptr);
  EXPECT_EQ(platform::machine().terminal, nullptr);
  EXPECT_EQ(platform::machine().headless_display, nullptr);
  EXPECT_EQ(trimmed_row(platform::console(), 1), "");
  EXPECT_FALSE(platform::keyboard().key_waiting());
}

}  // namespace
