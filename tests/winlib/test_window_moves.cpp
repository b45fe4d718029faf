// Moving the topmost window, recording a window without drawing it, and
// drawing a recorded window again; what each failure leaves behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/dos/dos_testing.h"
#include "platform/machine/machine.h"
#include "tests/winlib/library_fixture.h"
#include "winlib/library_state.h"
#include "winlib/window_manager.h"

namespace {

namespace fs = std::filesystem;
using winlib_test::StartedLibrary;

std::size_t at(int x, int y) { return static_cast<std::size_t>((y - 1) * 160 + (x - 1) * 2); }

class WindowMoves : public StartedLibrary {
 public:
  // Window 3 at (10,5)-(20,9) with a two-column shadow at the lower left and
  // some text inside, over a pattern.
  void open_window_3() {
    paint_pattern();
    before_window_ = screen();
    ASSERT_EQ(winlib::open_window(3, 10, 5, 20, 9, 1, 1, 15, 1, 1, 8, 0, 0, ' '), 0);
    winlib::print_at(2, 2, "abc");
    winlib::print_at(3, 4, "xyz");
    winlib::move_cursor(4, 3);
    with_window_ = screen();
  }
  void open_window_3_and_0() {
    open_window_3();
    ASSERT_EQ(winlib::open_window(0, 50, 15, 70, 20, 2, 0, 14, 4, 1, 0, 0, 0, 0), 0);
  }
  void open_window_3_and_draw() {
    open_window_3();
    winlib::draw_window(50, 15, 70, 20, 2, 0, 14, 4, 1, 0, 0, 0, 0);
  }
  std::string slot0() { return machine().read_file('A', "screen.dat").substr(0, 4056); }

  platform::ScreenImage before_window_{};
  platform::ScreenImage with_window_{};
};

TEST_F(WindowMoves, MoveCarriesFrameTextAndShadowAndCloseRestores) {
  open_window_3();
  ASSERT_EQ(winlib::move_window(30, 8), 0);
  const platform::ScreenImage moved = screen();
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      const bool in_new = x >= 30 && x <= 40 && y >= 8 && y <= 12;
      const bool in_shadow = (x >= 28 && x <= 29 && y >= 9 && y <= 13) || (y == 13 && x >= 30 && x <= 38);
      if (in_new) {
        ASSERT_EQ(moved[at(x, y)], with_window_[at(x - 20, y - 3)]) << x << "," << y;
        ASSERT_EQ(moved[at(x, y) + 1], with_window_[at(x - 20, y - 3) + 1]) << x << "," << y;
      } else if (in_shadow) {
        ASSERT_EQ(moved[at(x, y)], before_window_[at(x, y)]) << x << "," << y;
        ASSERT_EQ(moved[at(x, y) + 1], 0x08) << x << "," << y;
      } else {
        // The old place shows what lay beneath.
        ASSERT_EQ(moved[at(x, y)], before_window_[at(x, y)]) << x << "," << y;
        ASSERT_EQ(moved[at(x, y) + 1], before_window_[at(x, y) + 1]) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(winlib::current_window(), 3);
  EXPECT_EQ(console().window(), (platform::Rect{30, 8, 40, 12}));
  EXPECT_EQ(console().attribute(), 0x1F);
  EXPECT_EQ(console().cursor_x(), 4);
  EXPECT_EQ(console().cursor_y(), 3);
  const winlib::WindowParams p = winlib::library().window.current();
  EXPECT_EQ(p.left, 30);
  EXPECT_EQ(p.bottom, 12);
  EXPECT_EQ(p.number, 3);

  ASSERT_EQ(winlib::close_window(3), 0);
  EXPECT_EQ(screen(), before_window_);
  EXPECT_EQ(winlib::current_window(), 0);
}

TEST_F(WindowMoves, MovesAgainAndBackToItsPlace) {
  open_window_3();
  ASSERT_EQ(winlib::move_window(30, 8), 0);
  ASSERT_EQ(winlib::move_window(50, 2), 0);
  ASSERT_EQ(winlib::move_window(10, 5), 0);
  EXPECT_EQ(screen(), with_window_);
  ASSERT_EQ(winlib::close_window(3), 0);
  EXPECT_EQ(screen(), before_window_);
}

TEST_F(WindowMoves, MemorySaveAreaSurvivesTheMove) {
  open_window_3();
  winlib::save_screen_mem();
  const winlib::WindowState saved_state = winlib::library().saved_state;
  ASSERT_EQ(winlib::move_window(40, 12), 0);
  const std::string stored = slot0();
  EXPECT_EQ(stored.substr(0, 4000), std::string(with_window_.begin(), with_window_.end()));
  EXPECT_EQ(stored.substr(4000), std::string(saved_state.bytes.begin(), saved_state.bytes.end()));
  winlib::restore_screen_mem();
  EXPECT_EQ(screen(), with_window_);
  EXPECT_EQ(winlib::library().window.bytes, saved_state.bytes);
}

// Refused moves change nothing: not the screen, not the window state, not
// SCREEN.DAT.
TEST_F(WindowMoves, RefusesWhatIsNotTheTopmostWindow) {
  struct Row {
    const char* name;
    void (WindowMoves::*prepare)();
    std::int16_t x, y;
  };
  const Row rows[] = {
      {"no window open", nullptr, 30, 8},
      {"window 0 opened over window 3", &WindowMoves::open_window_3_and_0, 30, 8},
      {"a window drawn over window 3", &WindowMoves::open_window_3_and_draw, 30, 8},
      {"off the right edge", &WindowMoves::open_window_3, 71, 8},
      {"off the bottom", &WindowMoves::open_window_3, 30, 22},
      {"off the top left", &WindowMoves::open_window_3, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    winlib_test::reset_library_state();
    std::array<char, 4> drive{};
    ASSERT_EQ(winlib::init_window(3, 3, 2, drive.data(), 1), 0);
    if (row.prepare != nullptr) (this->*row.prepare)();
    const platform::ScreenImage shown = screen();
    const winlib::WindowState state = winlib::library().window;
    const std::int16_t current = winlib::current_window();
    EXPECT_EQ(winlib::move_window(row.x, row.y), EINVAL);
    EXPECT_EQ(screen(), shown);
    EXPECT_EQ(winlib::library().window.bytes, state.bytes);
    EXPECT_EQ(winlib::current_window(), current);
    EXPECT_EQ(slot0(), std::string(4056, '\0'));
  }
}

TEST_F(WindowMoves, AFailureParkingTheSaveAreaChangesNothing) {
  open_window_3();
  const winlib::WindowState state = winlib::library().window;
  const std::string win_dat = machine().read_file('A', "win.dat");
  fs::remove(machine().dir('A') / "screen.dat");
  EXPECT_EQ(winlib::move_window(30, 8), ENOENT);
  EXPECT_EQ(screen(), with_window_);
  EXPECT_EQ(winlib::library().window.bytes, state.bytes);
  EXPECT_EQ(winlib::current_window(), 3);
  EXPECT_EQ(machine().read_file('A', "win.dat"), win_dat);
}

// The disk fills after the save area is parked: the window's slot cannot be
// written, so the window is gone from the screen, the window beneath is
// current, and the save area is only in SCREEN.DAT slot 0.
TEST_F(WindowMoves, AFailureWritingTheWindowSlotLeavesTheWindowRemoved) {
  paint_pattern();
  ASSERT_EQ(winlib::open_window(1, 5, 3, 60, 22, 2, 0, 14, 1, 1, 0, 0, 0, 0), 0);
  const platform::ScreenImage beneath = screen();
  ASSERT_EQ(winlib::open_window(3, 10, 5, 20, 9, 1, 1, 15, 1, 1, 8, 0, 0, ' '), 0);
  const winlib::ScreenBuffer saved_image = *winlib::library().saved_image;
  platform::dos_testing::set_write_room(platform::dos(), 0, 4056);
  const std::int16_t status = winlib::move_window(30, 8);
  platform::dos_testing::set_write_room(platform::dos(), 0, std::nullopt);
  EXPECT_GT(status, 0);
  EXPECT_EQ(screen(), beneath);
  EXPECT_EQ(winlib::current_window(), 1);
  EXPECT_EQ(console().window(), (platform::Rect{5, 3, 60, 22}));
  EXPECT_EQ(slot0().substr(0, 4000), std::string(saved_image.begin(), saved_image.end()));
}

class DefineWindow : public StartedLibrary {};

TEST_F(DefineWindow, RecordsWithoutDrawingAndRedrawDrawsItOnTop) {
  paint_pattern();
  ASSERT_EQ(winlib::open_window(1, 5, 3, 60, 20, 2, 0, 14, 1, 1, 0, 0, 0, 0), 0);
  winlib::print_at(3, 3, "print_at uses the work image");
  const platform::ScreenImage present = screen();
  const winlib::WindowParams previous = winlib::library().window.previous();
  const platform::Rect text_window = console().window();

  ASSERT_EQ(winlib::define_window(2, 20, 8, 40, 14, 1, 2, 15, 4, 3, 8, 0, 0, '.'), 0);
  EXPECT_EQ(screen(), present) << "nothing is drawn";
  EXPECT_EQ(console().window(), text_window);
  EXPECT_EQ(winlib::current_window(), 1);
  EXPECT_EQ(winlib::library().window.previous(), previous);
  const std::string slot = machine().read_file('A', "win.dat").substr(2 * 4056, 4056);
  EXPECT_EQ(slot.substr(0, 4000), std::string(present.begin(), present.end()))
      << "the slot holds the screen, not the work image's text";

  ASSERT_EQ(winlib::redraw_window(2), 0);
  EXPECT_EQ(console().char_at(20, 8), 0xDA);
  EXPECT_EQ(console().char_at(30, 10), '.');
  EXPECT_EQ(console().attr_at(30, 10), 0x4F);
  EXPECT_EQ(console().attr_at(41, 9), 0x08) << "one-column shadow at the lower right";
  EXPECT_EQ(console().window(), (platform::Rect{20, 8, 40, 14}));
  EXPECT_EQ(winlib::current_window(), 2);
  ASSERT_EQ(winlib::close_window(2), 0);
  EXPECT_EQ(screen(), present);
}

TEST_F(DefineWindow, RedrawOfAWindowNotOnTopChangesNothing) {
  struct Row {
    const char* name;
    int windows;  // opened before the redraw of window 1
  };
  for (const Row& row : {Row{"no window open", 0}, Row{"window 2 over window 1", 2}}) {
    SCOPED_TRACE(row.name);
    winlib_test::reset_library_state();
    std::array<char, 4> drive{};
    ASSERT_EQ(winlib::init_window(3, 3, 2, drive.data(), 1), 0);
    paint_pattern();
    if (row.windows >= 1) {
      ASSERT_EQ(winlib::open_window(1, 5, 3, 30, 10, 1, 0, 14, 1, 1, 0, 0, 0, 0), 0);
    }
    if (row.windows >= 2) {
      ASSERT_EQ(winlib::open_window(2, 20, 8, 40, 14, 1, 0, 15, 4, 1, 0, 0, 0, 0), 0);
    }
    const platform::ScreenImage shown = screen();
    const winlib::WindowState state = winlib::library().window;
    EXPECT_EQ(winlib::redraw_window(1), EINVAL);
    EXPECT_EQ(screen(), shown);
    EXPECT_EQ(winlib::library().window.bytes, state.bytes);
  }
}

TEST_F(DefineWindow, RedrawWithoutScreenDatChangesNothingOnTheScreen) {
  ASSERT_EQ(winlib::define_window(2, 20, 8, 40, 14, 1, 0, 15, 4, 1, 0, 0, 0, '.'), 0);
  const platform::ScreenImage shown = screen();
  fs::remove(machine().dir('A') / "screen.dat");
  EXPECT_EQ(winlib::redraw_window(2), ENOENT);
  EXPECT_EQ(screen(), shown);
}

}  // namespace
