// The terminal backend drawing on an emulated terminal: glyphs, the 16 PC
// colours, the cursor, the notice on a terminal too small, and the terminal
// left in its normal state. The last tests run this test program again as a
// real program on the emulated terminal, opening /dev/tty as users run it.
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
#include "tests/support/run_program.h"
#include "tests/support/vterm_terminal.h"

namespace {

using namespace std::chrono_literals;
using testing_support::TermCell;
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

// ---- Helpers ------------------------------------------------------------

termios modes_of(int fd) {
  termios t{};
  tcgetattr(fd, &t);
  return t;
}

bool is_cooked(const termios& t) { return (t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) != 0; }

// All rows joined with single blanks, so a notice wrapped over lines reads
// as one text.
std::string screen_words(const VtermTerminal& terminal) {
  std::string out;
  for (int y = 1; y <= terminal.rows(); ++y) {
    std::string row = terminal.row_text(y);
    std::size_t start = row.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    if (!out.empty()) out += ' ';
    out += row.substr(start);
  }
  return out;
}

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The backend on the slave side of an emulated terminal, showing a console.
class TerminalScreen : public ::testing::Test {
 protected:
  void open(int rows = 25, int columns = 80, const char* term = "xterm-256color") {
    console_.attach(nullptr);
    backend_.reset();
    terminal_ = std::make_unique<VtermTerminal>(rows, columns);
    auto opened = platform::open_terminal_on(console_, terminal_->slave_fd(),
                                             terminal_->slave_fd(), term);
    ASSERT_TRUE(opened) << opened.error;
    backend_ = std::move(*opened);
    console_.attach(backend_.get());
  }

  void TearDown() override {
    console_.attach(nullptr);
    backend_.reset();
  }

  bool shows(int x, int y, char32_t c) const {
    return terminal_->wait_until([&] { return terminal_->cell(x, y).ch == c; });
  }

  platform::Console console_;
  std::unique_ptr<VtermTerminal> terminal_;
  std::unique_ptr<platform::TerminalBackend> backend_;
};

struct GlyphRow {
  std::uint8_t byte;
  char32_t glyph;
};

TEST_F(TerminalScreen, CharactersShowAsTheirGlyphs) {
  open();
  const std::vector<GlyphRow> rows = {
      {'A', U'A'},      {0x00, U' '},     {0x01, U'\u263A'}, {0x03, U'\u2665'},
      {0x10, U'\u25BA'}, {0x18, U'\u2191'}, {0x7F, U'\u2302'}, {0x82, U'\u00E9'},
      {0xB0, U'\u2591'}, {0xB3, U'\u2502'}, {0xBA, U'\u2551'}, {0xC4, U'\u2500'},
      {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xDA, U'\u250C'}, {0xDB, U'\u2588'},
      {0xDF, U'\u2580'}, {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    console_.put_cell(static_cast<int>(i) * 2 + 1, 3, rows[i].byte, 0x07);
  }
  console_.put_cell(80, 25, 'E', 0x07);  // drawn last: the whole frame is in
  console_.flush();
  ASSERT_TRUE(shows(80, 25, U'E')) << terminal_->screen_text();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TermCell cell = terminal_->cell(static_cast<int>(i) * 2 + 1, 3);
    EXPECT_EQ(cell.ch, rows[i].glyph) << "byte " << int{rows[i].byte} << " shows as "
                                      << utf8(cell.ch) << ", expected " << utf8(rows[i].glyph);
  }
}

struct ColourRow {
  std::uint8_t attr;
  int fg;  // palette index
  int bg;
  bool bold = false;
  bool reverse = false;
};

class TerminalColours : public TerminalScreen {
 protected:
  // Shows one cell per row on a terminal of type term and checks its colours.
  void check(const char* term, const std::vector<ColourRow>& rows) {
    open(25, 80, term);
    if (HasFatalFailure()) return;
    console_.clear_screen();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      console_.put_cell(static_cast<int>(i) + 1, 5, 'X', rows[i].attr);
    }
    console_.put_cell(80, 25, 'E', 0x07);
    console_.flush();
    ASSERT_TRUE(shows(80, 25, U'E')) << term << "\n" << terminal_->screen_text();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const TermCell cell = terminal_->cell(static_cast<int>(i) + 1, 5);
      std::ostringstream where;
      where << term << ", attribute " << std::hex << int{rows[i].attr};
      EXPECT_EQ(cell.ch, U'X') << where.str();
      if (rows[i].fg >= 0) {
        EXPECT_EQ(cell.fg.index, rows[i].fg) << where.str();
        EXPECT_EQ(cell.bg.index, rows[i].bg) << where.str();
      }
      EXPECT_EQ(cell.bold, rows[i].bold) << where.str();
      EXPECT_EQ(cell.reverse, rows[i].reverse) << where.str();
    }
  }
};

TEST_F(TerminalColours, SixteenColourTerminalsShowThePcColours) {
  // The palette numbers red 1, green 2, blue 4; the PC has blue in bit 0.
  const std::vector<ColourRow> rows = {
      {0x1E, 11, 4},   // yellow on blue
      {0x07, 7, 0},    // light grey on black
      {0x00, 0, 0},    // black on black
      {0x4F, 15, 1},   // white on red
      {0x2A, 10, 2},   // light green on green
      {0x31, 4, 6},    // blue on cyan
      {0x5C, 9, 5},    // light red on magenta
      {0x60, 0, 3},    // black on brown
      {0x70, 0, 7},    // black on light grey
      {0x9B, 14, 12},  // light cyan on bright blue: bit 7 is a bright background
      {0xF0, 0, 15},   // black on bright white
      {0x08, 8, 0},    // dark grey on black
  };
  // 256 colours and pairs to spare; 16 colours and exactly 256 pairs.
  check("xterm-256color", rows);
  check("xterm-16color", rows);
}

TEST_F(TerminalColours, EightColourTerminalShowsBrightAsBold) {
  const std::vector<ColourRow> rows = {
      {0x1E, 3, 4, true},   // yellow: brown made bright
      {0x07, 7, 0},
      {0x00, 0, 0},
      {0x4F, 7, 1, true},
      {0x31, 4, 6},
      {0x9B, 6, 4, true},   // no bright background on 8 colours
  };
  check("xterm", rows);
}

TEST_F(TerminalColours, MonochromeTerminalShowsBackgroundsReversed) {
  const std::vector<ColourRow> rows = {
      {0x07, -1, -1},
      {0x0F, -1, -1, true},
      {0x70, -1, -1, false, true},
      {0x1E, -1, -1, true, true},
  };
  check("vt100", rows);
}

TEST_F(TerminalScreen, OnlyChangedCellsAreSentAgain) {
  open();
  console_.move_cursor(1, 1);
  console_.write_text("first frame");
  console_.put_cell(80, 25, 'E', 0x07);  // the frame's last cell
  console_.flush();
  ASSERT_TRUE(terminal_->wait_until([&] {
    return terminal_->cell(80, 25).ch == U'E' && terminal_->cursor() == std::pair{12, 1};
  })) << terminal_->screen_text();
  // The first frame still ends with the cursor's shape, which the emulated
  // terminal may read after the move. A frame that only moves the cursor
  // ends with that move: once the cursor is there, nothing is in flight.
  console_.move_cursor(2, 1);
  console_.flush();
  ASSERT_TRUE(terminal_->wait_until([&] { return terminal_->cursor() == std::pair{2, 1}; }));
  const std::size_t before = terminal_->output().size();
  console_.put_cell(40, 12, 'Q', 0x1E);
  console_.flush();
  // The cursor goes back after the cell: then the whole frame is in.
  ASSERT_TRUE(terminal_->wait_until([&] {
    return terminal_->cell(40, 12).ch == U'Q' && terminal_->cursor() == std::pair{2, 1};
  }));
  const std::size_t sent = terminal_->output().size() - before;
  // A cursor move there and back, a colour and one character; a whole
  // frame would be thousands of bytes.
  EXPECT_LT(sent, 40u) << "one changed cell cost " << sent << " bytes";

  // A frame that changes nothing on the terminal sends nothing.
  const std::size_t settled = terminal_->output().size();
  console_.put_cell(40, 12, 'Q', 0x1E);
  console_.flush();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(terminal_->output().size(), settled)
      << "sent: " << terminal_->output().substr(settled);
}

TEST_F(TerminalScreen, CursorFollowsPositionAndShape) {
  open();
  console_.move_cursor(10, 7);
  console_.set_cursor_shape(6, 7);
  console_.put_cell(80, 25, 'E', 0x07);
  console_.flush();
  ASSERT_TRUE(shows(80, 25, U'E'));
  EXPECT_TRUE(terminal_->wait_until([&] {
    return terminal_->cursor() == std::pair{10, 7} && terminal_->cursor_visible();
  })) << "cursor at " << terminal_->cursor().first << "," << terminal_->cursor().second;

  console_.set_cursor_shape(0x20, 0);
  console_.put_cell(80, 25, 'F', 0x07);
  console_.flush();
  ASSERT_TRUE(shows(80, 25, U'F'));
  EXPECT_TRUE(terminal_->wait_until([&] { return !terminal_->cursor_visible(); }));
}

TEST_F(TerminalScreen, LargerTerminalShowsTheScreenCentred) {
  open(40, 120);
  console_.put_cell(1, 1, 0xC9, 0x1E);
  console_.put_cell(80, 25, 0xBC, 0x1E);
  console_.move_cursor(5, 6);
  console_.flush();
  // 20 columns and 7 rows to the left of and above the screen.
  ASSERT_TRUE(shows(100, 32, U'\u255D')) << terminal_->screen_text();
  EXPECT_EQ(terminal_->cell(21, 8).ch, U'\u2554');
  EXPECT_EQ(terminal_->cell(21, 8).bg.index, 4);
  EXPECT_EQ(terminal_->cursor(), (std::pair{25, 13}));
  for (const auto& [x, y] : {std::pair{1, 1}, {20, 8}, {101, 32}, {120, 40}, {21, 7}, {21, 33}}) {
    EXPECT_EQ(terminal_->cell(x, y).ch, U' ') << x << "," << y;
  }
}

TEST_F(TerminalScreen, TooSmallTerminalGetsANoticeUntilEnlarged) {
  open(20, 60);
  console_.put_cell(1, 1, 0xC9, 0x1E);
  console_.flush();
  const std::string notice =
      "The terminal is 60 x 20; this program needs 80 x 24. Please enlarge it.";
  // The notice ends with the cursor hidden: once it is, nothing is in flight.
  EXPECT_TRUE(terminal_->wait_until([&] {
    return screen_words(*terminal_) == notice && !terminal_->cursor_visible();
  })) << terminal_->screen_text();
  // Frames drawn meanwhile leave the notice as it is, and send nothing.
  const std::size_t settled = terminal_->output().size();
  console_.put_cell(2, 2, 'x', 0x1E);
  console_.flush();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(terminal_->output().size(), settled);

  // curses learns of the new size from SIGWINCH, which the kernel sends only
  // to a program that has the terminal as its own; this test has not.
  terminal_->resize(25, 80);
  raise(SIGWINCH);
  EXPECT_EQ(backend_->next_key(false), std::nullopt);
  EXPECT_TRUE(shows(1, 1, U'\u2554')) << terminal_->screen_text();
  EXPECT_TRUE(terminal_->wait_until(
      [&] { return screen_words(*terminal_).find("enlarge") == std::string::npos; }))
      << terminal_->screen_text();
  EXPECT_EQ(terminal_->cell(1, 1).bg.index, 4);
}

TEST_F(TerminalScreen, RestoreLeavesTheTerminalInItsNormalState) {
  open();
  console_.write_text("hello");
  console_.set_cursor_shape(0x20, 0);
  console_.flush();
  ASSERT_TRUE(terminal_->wait_for_text("hello"));
  EXPECT_FALSE(is_cooked(modes_of(terminal_->slave_fd())));

  backend_->restore();
  EXPECT_TRUE(is_cooked(modes_of(terminal_->slave_fd())));
  EXPECT_TRUE(terminal_->wait_until([&] { return terminal_->cursor_visible(); }));
  backend_->restore();  // a second time changes nothing
  // A frame after the end is not shown, and does not take the terminal again.
  console_.write_text(" again");
  console_.flush();
  EXPECT_TRUE(is_cooked(modes_of(terminal_->slave_fd())));
  backend_.reset();
  EXPECT_TRUE(is_cooked(modes_of(terminal_->slave_fd())));
}

TEST_F(TerminalScreen, TerminalHandedToAChildAndTakenBack) {
  open();
  console_.move_cursor(1, 2);
  console_.write_text("the program's picture");
  console_.flush();
  ASSERT_TRUE(terminal_->wait_for_text("the program's picture"));

  backend_->hand_over();
  EXPECT_TRUE(is_cooked(modes_of(terminal_->slave_fd())));
  // What a child program would write in the normal screen.
  const std::string child = "\r\nchild output\r\n";
  ASSERT_EQ(write(terminal_->slave_fd(), child.data(), child.size()),
            static_cast<ssize_t>(child.size()));
  ASSERT_TRUE(terminal_->wait_for_text("child output"));
  // Frames drawn meanwhile wait for the terminal to come back.
  console_.move_cursor(1, 3);
  console_.write_text("drawn while away");
  console_.flush();

  backend_->take_back();
  EXPECT_FALSE(is_cooked(modes_of(terminal_->slave_fd())));
  EXPECT_TRUE(terminal_->wait_for_text("drawn while away")) << terminal_->screen_text();
  EXPECT_TRUE(terminal_->wait_for_text("the program's picture")) << terminal_->screen_text();
  EXPECT_FALSE(terminal_->wait_for_text("child output", 100ms)) << terminal_->screen_text();
  // Keys are decoded as before.
  terminal_->send("\x1bOA");
  std::optional<std::uint16_t> code;
  terminal_->wait_until([&] {
    code = backend_->next_key(false);
    return code.has_value();
  });
  EXPECT_EQ(code, std::optional<std::uint16_t>(platform::key::up));
}

TEST(OpenTerminal, UnknownTerminalTypeIsAClearFailure) {
  VtermTerminal terminal;
  platform::Console console;
  const auto opened = platform::open_terminal_on(console, terminal.slave_fd(), terminal.slave_fd(),
                                                 "no-such-terminal-type");
  EXPECT_FALSE(opened);
  EXPECT_NE(opened.error.find("no-such-terminal-type"), std::string::npos) << opened.error;
}

TEST(OpenTerminal, StopSignalIgnoredByWhoStartedUsStaysIgnored) {
  struct Case {
    const char* what;
    void (*before)(int);
    bool ours_while_open;
  };
  const Case cases[] = {
      {"at its default", SIG_DFL, true},
      {"ignored (a shell without job control)", SIG_IGN, false},
  };
  for (const Case& c : cases) {
    std::signal(SIGTSTP, c.before);
    {
      VtermTerminal terminal;
      platform::Console console;
      auto opened = platform::open_terminal_on(console, terminal.slave_fd(), terminal.slave_fd(),
                                               "xterm-256color");
      ASSERT_TRUE(opened) << opened.error;
      struct sigaction now {};
      sigaction(SIGTSTP, nullptr, &now);
      EXPECT_EQ(now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN, c.ours_while_open)
          << c.what;
      if (!c.ours_while_open) {
        EXPECT_EQ(now.sa_handler, c.before) << c.what;
      }
    }
    struct sigaction after {};
    sigaction(SIGTSTP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, c.before) << c.what << ", after the terminal was closed";
  }
  std::signal(SIGTSTP, SIG_DFL);
}

TEST(OpenTerminal, NotATerminalIsAClearFailure) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  platform::Console console;
  const auto opened = platform::open_terminal_on(console, fds[0], fds[1], "xterm-256color");
  EXPECT_FALSE(opened);
  EXPECT_FALSE(opened.error.empty());
  close(fds[0]);
  close(fds[1]);
}

volatile std::sig_atomic_t handled_signal = 0;
void note_handled(int sig) { handled_signal = sig; }

// In a death test's child: a SIGTERM pending (held back, as one that comes
// in the middle would be) while curses starts on a fresh pseudo-terminal,
// let in afterwards. Exits 0 when the program's handler got it, 3 when it
// was lost, 4 when curses kept a handler of its own (5, 6: no terminal).
void start_curses_with_sigterm_pending(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) std::_Exit(5);
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigprocmask(SIG_BLOCK, &term, nullptr);
  raise(SIGTERM);
  platform::Console console;
  const auto opened = platform::open_terminal_on(console, slave, slave, "xterm-256color");
  if (!opened) std::_Exit(6);
  for (int sig : {SIGTERM, SIGINT}) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    if (now.sa_handler != handler) std::_Exit(4);
  }
  sigprocmask(SIG_UNBLOCK, &term, nullptr);
  std::_Exit(handled_signal == SIGTERM ? 0 : 3);
}

TEST(OpenTerminalDeathTest, ASignalWhileCursesStartsIsNotLost) {
  struct Case {
    const char* what;
    void (*handler)(int);
    std::function<bool(int)> ends;
  };
  const Case cases[] = {
      {"the program's own handler", note_handled, ::testing::ExitedWithCode(0)},
      {"the default", SIG_DFL, ::testing::KilledBySignal(SIGTERM)},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(start_curses_with_sigterm_pending(c.handler), c.ends, "") << c.what;
  }
}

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
