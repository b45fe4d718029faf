// This test program run again as a real program on an emulated terminal,
// opening /dev/tty as users run it: on its own backend and through the
// machine, resized, stopped and continued, faulting, ended by signals.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/terminal/terminal_backend.h"
#include "tests/platform/terminal/terminal_test_helpers.h"
#include "tests/support/run_program.h"
#include "tests/support/vterm_terminal.h"

namespace {

using namespace std::chrono_literals;
using namespace terminal_tests;
using testing_support::VtermTerminal;

constexpr const char* child_variable = "TERMINAL_BACKEND_TEST_CHILD";

// ---- The program run on the emulated terminal --------------------------

// Draws a frame and "ready", then shows every key read as "key XXXX" until
// Esc; gives the terminal back and says "child done".
int run_child() {
  platform::Console console;
  auto opened = platform::open_terminal(console);
  if (!opened) {
    std::printf("no terminal: %s\n", opened.error.c_str());
    return 2;
  }
  auto& backend = *opened;
  console.attach(backend.get());
  console.put_cell(1, 1, 0xC9, 0x1E);
  console.put_cell(80, 25, 0xBC, 0x1E);
  // Frames, a shade, a block, an accented letter and a smiley.
  const std::uint8_t glyphs[] = {0xDA, 0xC4, 0xBF, 0xB3, 0xB1, 0xDB, 0x82, 0x01};
  for (std::size_t i = 0; i < sizeof glyphs; ++i) {
    console.put_cell(static_cast<int>(i) + 3, 2, glyphs[i], 0x07);
  }
  console.move_cursor(3, 3);
  console.write_text("ready");
  for (;;) {
    console.flush();
    const auto code = backend->next_key(true);
    if (!code) return 3;
    if (*code == platform::key::esc) break;
    char text[16];
    std::snprintf(text, sizeof text, "key %04X", *code);
    console.move_cursor(3, 4);
    console.write_text(text);
  }
  backend->restore();
  std::printf("child done\n");
  return 0;
}

// The same through the machine, as the system's programs start: its
// signal handling and its way out give the terminal back.
int run_machine_child() {
  platform::start_machine(platform::Settings::from_environment(), "/proc/self/exe");
  platform::Console& console = platform::console();
  console.move_cursor(3, 3);
  console.write_text("machine ready");
  for (;;) {
    const std::uint16_t code = platform::keyboard().read_key();
    if (code == platform::key::esc) platform::end_program(0);
    if (code == platform::key_for_char('!')) platform::end_program(1);
    if (code == platform::key_for_char('c')) platform::run_command("mute");
    // A fault of the program's own: an invalid write, a failed check.
    if (code == platform::key_for_char('S')) {
      // Not a null pointer, which a sanitizer build catches before it is
      // written through: an address in the first page, never mapped.
      int* volatile nowhere = reinterpret_cast<int*>(64);
      *nowhere = 1;
    }
    if (code == platform::key_for_char('A')) std::abort();
    char text[16];
    std::snprintf(text, sizeof text, "key %04X", code);
    console.move_cursor(3, 4);
    console.write_text(text);
  }
}

// Runs a child instead of the tests when this program was started as one.
const int child_status = [] {
  const char* child = std::getenv(child_variable);
  if (child == nullptr) return 0;
  std::exit(std::string(child) == "machine" ? run_machine_child() : run_child());
}();

// ---- This program run on the emulated terminal ----------------------------

void start_child(VtermTerminal& terminal) {
  std::string error;
  ASSERT_TRUE(terminal.start("/proc/self/exe", {}, {{child_variable, "1"}}, {}, &error)) << error;
}

TEST(TerminalProgram, DrawsReadsKeysAndGivesTheTerminalBack) {
  VtermTerminal terminal;
  start_child(terminal);
  // The bottom-right cell is the last of the frame to arrive.
  ASSERT_TRUE(terminal.wait_until([&] { return terminal.cell(80, 25).ch == U'\u255D'; }))
      << terminal.screen_text();
  EXPECT_TRUE(terminal.wait_for_text("ready")) << terminal.screen_text();
  EXPECT_EQ(terminal.cell(1, 1).ch, U'\u2554');
  EXPECT_EQ(terminal.cell(80, 25).ch, U'\u255D');
  EXPECT_EQ(terminal.cell(80, 25).fg.index, 11);
  EXPECT_EQ(terminal.cell(80, 25).bg.index, 4);

  terminal.send("a");
  EXPECT_TRUE(terminal.wait_for_text("key 1E61")) << terminal.screen_text();
  terminal.send("\x1b[1;3P");
  EXPECT_TRUE(terminal.wait_for_text("key 6800")) << terminal.screen_text();
  terminal.send("\x1bx");
  EXPECT_TRUE(terminal.wait_for_text("key 2D00")) << terminal.screen_text();

  terminal.send("\x1b");
  EXPECT_EQ(terminal.wait_for_exit(), std::optional<int>(0)) << terminal.screen_text();
  EXPECT_TRUE(terminal.wait_for_text("child done")) << terminal.screen_text();
  EXPECT_TRUE(terminal.cursor_visible());
}

TEST(TerminalProgram, PictureComesBackWhenTheTerminalIsEnlarged) {
  VtermTerminal terminal(20, 60);
  start_child(terminal);
  const std::string notice =
      "The terminal is 60 x 20; this program needs 80 x 24. Please enlarge it.";
  ASSERT_TRUE(terminal.wait_until([&] { return screen_words(terminal) == notice; }))
      << terminal.screen_text();

  terminal.resize(23, 100);
  EXPECT_TRUE(terminal.wait_until([&] {
    return screen_words(terminal) ==
           "The terminal is 100 x 23; this program needs 80 x 24. Please enlarge it.";
  })) << terminal.screen_text();

  // Larger than the screen: the screen in the middle of it.
  terminal.resize(30, 100);
  EXPECT_TRUE(terminal.wait_until([&] { return terminal.cell(90, 27).ch == U'\u255D'; }))
      << terminal.screen_text();
  EXPECT_TRUE(terminal.wait_for_text("ready")) << terminal.screen_text();
  EXPECT_EQ(terminal.cell(11, 3).ch, U'\u2554');
  EXPECT_EQ(terminal.cell(13, 5).ch, U'r');
  EXPECT_EQ(screen_words(terminal).find("enlarge"), std::string::npos) << terminal.screen_text();

  terminal.send("\x1b");
  EXPECT_EQ(terminal.wait_for_exit(), std::optional<int>(0));
}

TEST(TerminalProgram, KeysWaitWhileTheTerminalIsTooSmall) {
  VtermTerminal terminal(20, 70);
  start_child(terminal);
  ASSERT_TRUE(terminal.wait_until(
      [&] { return screen_words(terminal).find("enlarge") != std::string::npos; }))
      << terminal.screen_text();
  // Esc ends the program, but not while the user cannot see the screen.
  terminal.send("\x1b");
  EXPECT_EQ(terminal.wait_for_exit(500ms), std::nullopt) << "Esc acted on an unseen screen";
  terminal.resize(25, 80);
  EXPECT_EQ(terminal.wait_for_exit(), std::optional<int>(0)) << terminal.screen_text();
}

// Below 24 rows the keys wait, but Ctrl+C and the ending signals end the
// run, as at a console read, and the terminal is given back.
TEST(TerminalProgram, CtrlCAndSignalsEndTheRunWhileTheTerminalIsTooSmall) {
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig == SIGINT ? "Ctrl+C" : "SIGTERM");
    VtermTerminal terminal(20, 70);
    std::string error;
    ASSERT_TRUE(terminal.start("/proc/self/exe", {}, {{child_variable, "machine"}}, {}, &error))
        << error;
    ASSERT_TRUE(terminal.wait_until(
        [&] { return screen_words(terminal).find("enlarge") != std::string::npos; }))
        << terminal.screen_text();
    if (sig == SIGINT) {
      terminal.send("a\x03");
    } else {
      terminal.kill(SIGTERM);
    }
    EXPECT_EQ(terminal.wait_for_exit(), std::optional<int>(128 + sig)) << terminal.screen_text();
    EXPECT_TRUE(terminal.in_normal_mode());
  }
}

// 24 rows show 24 of the 25: the row the program is not using is left out,
// and a mark at the end of the row beside it says so.
TEST(TerminalProgram, TwentyFourRowsShowTheScreenOneRowShort) {
  VtermTerminal terminal(24, 80);
  std::string error;
  ASSERT_TRUE(terminal.start("/proc/self/exe", {}, {{child_variable, "machine"}}, {}, &error))
      << error;
  // The machine child writes on row 3 with the cursor there: the top row
  // goes, and the text is one row up.
  ASSERT_TRUE(terminal.wait_for_text("machine ready")) << terminal.screen_text();
  EXPECT_EQ(terminal.row_text(2).find("machine ready"), 2u) << terminal.screen_text();
  EXPECT_EQ(terminal.cell(80, 1).ch, U'\u25B2') << "the mark of the row above";
  terminal.send("x");
  EXPECT_TRUE(terminal.wait_for_text("key 2D78")) << terminal.screen_text();
  EXPECT_EQ(terminal.row_text(3).find("key 2D78"), 2u) << terminal.screen_text();
  terminal.send("\x1b");
  EXPECT_EQ(terminal.wait_for_exit(), std::optional<int>(0)) << terminal.screen_text();
}

TEST(TerminalProgram, WholePictureAgainAfterAStop) {
  // SIGSTOP stops the program where it is; SIGTSTP gives the terminal to
  // the shell first (here, a session of its own, the stop itself does not
  // happen, as for any orphaned process group, but the rest does).
  for (const int stop : {SIGSTOP, SIGTSTP}) {
    SCOPED_TRACE(stop == SIGSTOP ? "SIGSTOP" : "SIGTSTP");
    VtermTerminal terminal;
    start_child(terminal);
    ASSERT_TRUE(terminal.wait_until([&] { return terminal.cell(80, 25).ch == U'\u255D'; }))
        << terminal.screen_text();
    ASSERT_TRUE(terminal.wait_for_text("ready"));
    // While a program is stopped, the shell has the terminal and writes over
    // it; continued, the program cannot know what is left of its picture.
    const std::size_t before = terminal.output().size();
    terminal.kill(stop);
    if (stop == SIGTSTP) {
      // (SIGCONT would throw away a SIGTSTP still pending: it goes after.)
      EXPECT_TRUE(terminal.wait_until(
          [&] { return terminal.output().find("\x1b[?1049l", before) != std::string::npos; }))
          << "the normal screen was not given back before the stop";
    }
    terminal.kill(SIGCONT);
    // The picture is sent again from a cleared screen (the blanks of its
    // colours erased in runs, so its bytes say little).
    EXPECT_TRUE(terminal.wait_until(
        [&] { return terminal.output().find("\x1b[2J", before) != std::string::npos; }))
        << "no clear screen after the stop: " << terminal.output().size() - before << " bytes";
    EXPECT_TRUE(terminal.wait_until([&] {
      return terminal.cell(80, 25).ch == U'\u255D' && terminal.cell(1, 1).ch == U'\u2554';
    })) << terminal.screen_text();
    EXPECT_TRUE(terminal.wait_until([&] { return !terminal.in_normal_mode(); }));
    terminal.send("a");
    EXPECT_TRUE(terminal.wait_for_text("key 1E61")) << terminal.screen_text();
    terminal.send("\x1b");
    EXPECT_EQ(terminal.wait_for_exit(), std::optional<int>(0));
  }
}

TEST(TerminalProgram, LineDrawingAndAsciiWhereTheLocaleIsNotUtf8) {
  VtermTerminal terminal;
  std::string error;
  const std::map<std::string, std::string> env = {
      {child_variable, "1"}, {"LANG", "C"}, {"LC_ALL", "C"}, {"TERM", "vt100"}};
  ASSERT_TRUE(terminal.start("/proc/self/exe", {}, env, {}, &error))
      << error;
  ASSERT_TRUE(terminal.wait_for_text("ready")) << terminal.screen_text();
  ASSERT_TRUE(terminal.wait_until([&] { return terminal.cell(80, 25).ch != U' '; }));
  // The emulator shows the VT100 line-drawing set as Unicode; double
  // frames are drawn single there.
  const std::vector<std::pair<int, char32_t>> shown = {
      {3, U'\u250C'}, {4, U'\u2500'}, {5, U'\u2510'}, {6, U'\u2502'},
      {7, U'\u2592'}, {9, U'e'},       {10, U'o'},
  };
  for (const auto& [x, glyph] : shown) {
    EXPECT_EQ(terminal.cell(x, 2).ch, glyph)
        << "column " << x << " shows " << utf8(terminal.cell(x, 2).ch);
  }
  EXPECT_NE(terminal.cell(8, 2).ch, U' ') << "the block";
  EXPECT_EQ(terminal.cell(1, 1).ch, U'\u250C');
  EXPECT_EQ(terminal.cell(80, 25).ch, U'\u2518');
  const std::string sent = terminal.output();
  const auto high = std::find_if(sent.begin(), sent.end(),
                                 [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  EXPECT_EQ(high, sent.end()) << "a byte over 0x7F at " << (high - sent.begin());
  terminal.send("\x1b");
  EXPECT_EQ(terminal.wait_for_exit(), std::optional<int>(0));
}

// xterm's line-drawing set has no block (its description's acsc lists
// none): the block must not go as the letter of the set, which xterm shows
// as the digit 0, but as '#', while the frames keep the set.
TEST(TerminalProgram, BlockWithoutALineDrawingCharacterIsAHash) {
  VtermTerminal terminal;
  std::string error;
  const std::map<std::string, std::string> env = {
      {child_variable, "1"}, {"LANG", "C"}, {"LC_ALL", "C"}, {"TERM", "xterm-256color"}};
  ASSERT_TRUE(terminal.start("/proc/self/exe", {}, env, {}, &error)) << error;
  ASSERT_TRUE(terminal.wait_for_text("ready")) << terminal.screen_text();
  EXPECT_EQ(terminal.cell(8, 2).ch, U'#') << utf8(terminal.cell(8, 2).ch);
  EXPECT_EQ(terminal.cell(3, 2).ch, U'\u250C');
  EXPECT_EQ(terminal.cell(7, 2).ch, U'\u2592') << "xterm's set has the shade";
  terminal.send("\x1b");
  EXPECT_EQ(terminal.wait_for_exit(), std::optional<int>(0));
}

TEST(TerminalProgram, EscDelayFromTheEnvironment) {
  VtermTerminal terminal;
  std::string error;
  // Far longer than the gaps below, so that a test thread woken late on a
  // loaded machine still sends the rest in time.
  ASSERT_TRUE(terminal.start("/proc/self/exe", {}, {{child_variable, "1"}, {"ESCDELAY", "2000"}},
                             {}, &error))
      << error;
  ASSERT_TRUE(terminal.wait_for_text("ready")) << terminal.screen_text();
  // An arrow key whose bytes a slow link brings 150 ms apart: each gap is
  // three times the default delay.
  terminal.send("\x1b");
  std::this_thread::sleep_for(150ms);
  terminal.send("[");
  std::this_thread::sleep_for(150ms);
  terminal.send("A");
  EXPECT_TRUE(terminal.wait_for_text("key 4800")) << terminal.screen_text();
  // A lone Esc waits out the delay before it counts.
  terminal.send("\x1b");
  EXPECT_EQ(terminal.wait_for_exit(500ms), std::nullopt) << "Esc taken before ESCDELAY ran out";
  EXPECT_EQ(terminal.wait_for_exit(), std::optional<int>(0));
}

TEST(TerminalProgram, DefaultEscDelayKeepsAQuicklySplitArrowWhole) {
  VtermTerminal terminal;
  start_child(terminal);
  ASSERT_TRUE(terminal.wait_for_text("ready")) << terminal.screen_text();
  // A short gap: the default delay is 50 ms, and a loaded machine may wake
  // the test thread late.
  terminal.send("\x1b");
  std::this_thread::sleep_for(5ms);
  terminal.send("[B");
  EXPECT_TRUE(terminal.wait_for_text("key 5000")) << terminal.screen_text();
  terminal.send("\x1b");
  EXPECT_EQ(terminal.wait_for_exit(), std::optional<int>(0));
}

class MachineProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_ = std::filesystem::temp_directory_path() /
             ("terminal-backend-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(drive_);
    // A child that turns echo off and stays, as a reader with a password
    // prompt would.
    const auto mute = drive_ / "mute";
    std::FILE* f = std::fopen(mute.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("#!/bin/sh\nstty -echo\necho echo is off\nexec sleep 30\n", f);
    std::fclose(f);
    std::filesystem::permissions(mute, std::filesystem::perms::owner_all);
    std::string error;
    ASSERT_TRUE(terminal_.start("/proc/self/exe", {},
                                {{child_variable, "machine"}, {"WINLIB_DRIVES", "C=" + drive_.string()}},
                                drive_, &error))
        << error;
    ASSERT_TRUE(terminal_.wait_for_text("machine ready")) << terminal_.screen_text();
    EXPECT_FALSE(terminal_.in_normal_mode());
  }
  void TearDown() override { std::filesystem::remove_all(drive_); }

  std::filesystem::path drive_;
  VtermTerminal terminal_;
};

TEST_F(MachineProgram, SigtermEndsItWithTheTerminalInItsNormalState) {
  terminal_.kill(SIGTERM);
  EXPECT_EQ(terminal_.wait_for_exit(), std::optional<int>(128 + SIGTERM));
  EXPECT_TRUE(terminal_.in_normal_mode());
  EXPECT_TRUE(terminal_.cursor_visible());
}

TEST_F(MachineProgram, SigtermWhileAChildHasTheTerminalGivesBackItsModes) {
  terminal_.send("c");
  ASSERT_TRUE(terminal_.wait_for_text("echo is off")) << terminal_.screen_text();
  ASSERT_FALSE(terminal_.in_normal_mode());
  terminal_.kill(SIGTERM);
  EXPECT_EQ(terminal_.wait_for_exit(), std::optional<int>(128 + SIGTERM));
  EXPECT_TRUE(terminal_.in_normal_mode());
  EXPECT_TRUE(terminal_.cursor_visible());
}

TEST_F(MachineProgram, EndGivesTheTerminalBack) {
  terminal_.send("q");
  ASSERT_TRUE(terminal_.wait_for_text("key 1071")) << terminal_.screen_text();
  terminal_.send("\x1b");
  EXPECT_EQ(terminal_.wait_for_exit(), std::optional<int>(0));
  EXPECT_TRUE(terminal_.in_normal_mode());
  EXPECT_TRUE(terminal_.cursor_visible());
}

TEST_F(MachineProgram, FailureLeavesTheLastScreenReadable) {
  terminal_.send("q");
  ASSERT_TRUE(terminal_.wait_for_text("key 1071")) << terminal_.screen_text();
  terminal_.send("!");
  EXPECT_EQ(terminal_.wait_for_exit(), std::optional<int>(1));
  EXPECT_TRUE(terminal_.in_normal_mode());
  // Given back, the terminal shows its normal screen again, with the text of
  // the program's last screen printed on it.
  EXPECT_TRUE(terminal_.wait_for_text("machine ready")) << terminal_.screen_text();
  EXPECT_TRUE(terminal_.wait_for_text("key 1071")) << terminal_.screen_text();
}

TEST(TerminalProgram, AFaultEndsItWithTheTerminalInItsNormalState) {
  struct Case {
    const char* fault;
    const char* keys;  // typed to the program; empty: the signal comes from outside
    int signal;
  };
  const Case cases[] = {
      {"an invalid write", "S", 0},
      {"abort", "A", 0},
      {"SIGSEGV sent by another process", "", SIGSEGV},
      {"SIGBUS sent by another process", "", SIGBUS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    VtermTerminal terminal;
    std::string error;
    ASSERT_TRUE(terminal.start("/proc/self/exe", {}, {{child_variable, "machine"}}, {}, &error))
        << error;
    ASSERT_TRUE(terminal.wait_for_text("machine ready")) << terminal.screen_text();
    ASSERT_FALSE(terminal.in_normal_mode());
    const std::size_t before = terminal.output().size();
    if (c.signal != 0) {
      terminal.kill(c.signal);
    } else {
      terminal.send(c.keys);
    }
    const auto status = terminal.wait_for_exit();
    ASSERT_TRUE(status.has_value()) << terminal.screen_text();
    EXPECT_NE(*status, 0);
    EXPECT_TRUE(terminal.in_normal_mode());
    EXPECT_TRUE(terminal.cursor_visible());
    EXPECT_NE(terminal.output().find("\x1b[?1049l", before), std::string::npos)
        << "the normal screen was not given back";
  }
}

TEST(TerminalProgram, TerminalThatCannotShowTheScreenIsRefused) {
  struct Case {
    const char* term;
    const char* says;
  };
  const Case cases[] = {
      {"dumb", "the terminal type \"dumb\" cannot place the cursor"},
      {"glasstty", "the terminal type \"glasstty\" cannot place the cursor"},
      {"", "TERM is not set"},
      {"no-such-terminal-type", "unknown terminal type \"no-such-terminal-type\""},
  };
  for (const Case& c : cases) {
    VtermTerminal terminal;
    std::string error;
    ASSERT_TRUE(terminal.start("/proc/self/exe", {},
                               {{child_variable, "machine"}, {"TERM", c.term}}, {}, &error))
        << error;
    EXPECT_EQ(terminal.wait_for_exit(), std::optional<int>(1)) << c.term;
    const std::string shown = screen_words(terminal);
    EXPECT_NE(shown.find(c.says), std::string::npos) << "TERM=" << c.term << ": " << shown;
    EXPECT_NE(shown.find("WINLIB_SCREEN=headless"), std::string::npos)
        << "TERM=" << c.term << ": " << shown;
    EXPECT_TRUE(terminal.in_normal_mode()) << c.term;
  }
}

TEST(TerminalProgram, WithoutATerminalFailsWithAMessage) {
  // No controlling terminal: /dev/tty cannot be opened.
  const auto run = testing_support::run_program("/proc/self/exe", {}, std::filesystem::current_path(),
                                                {{child_variable, "1"}}, "", 20);
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_NE(run.output.find("no terminal: cannot open /dev/tty"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("WINLIB_SCREEN=headless"), std::string::npos) << run.output;
}


}  // namespace
