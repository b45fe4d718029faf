// The terminal backend drawing on an emulated terminal: glyphs, the 16 PC
// colours, the cursor, the notice on a terminal too small, and the terminal
// left in its normal state or handed to a child and taken back.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/terminal/terminal_backend.h"
#include "tests/platform/terminal/terminal_test_helpers.h"
#include "tests/support/vterm_terminal.h"

namespace {

using namespace std::chrono_literals;
using namespace terminal_tests;
using testing_support::TermCell;
using testing_support::VtermTerminal;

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

}  // namespace
