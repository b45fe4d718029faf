// The window stack over WIN.DAT: opening saves the screen and the window
// state in the window's slot, closing puts them back.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <string>

#include "tests/winlib/library_fixture.h"
#include "winlib/library_state.h"
#include "winlib/window_manager.h"

namespace {

namespace fs = std::filesystem;
using winlib_test::StartedLibrary;

using WindowStack = StartedLibrary;

const winlib::WindowParams menu{25, 5, 55, 10, 2, 1, 15, 1, 1, 8, 0, 0, 0, 1};
const winlib::WindowParams dialog{20, 8, 48, 13, 1, 2, 14, 4, 3, 8, 0, 0, '.', 2};

std::int16_t open(const winlib::WindowParams& p) {
  return winlib::open_window(p.number, p.left, p.top, p.right, p.bottom, p.frame_style,
                             p.shadow_kind, p.foreground, p.background, p.shadow_position,
                             p.shadow_foreground, p.shadow_background, p.frame_char, p.fill_char);
}

TEST_F(WindowStack, LauncherMenuOpensAndClosesExactly) {
  paint_pattern();
  const platform::ScreenImage before = screen();
  ASSERT_EQ(winlib::open_window(1, 25, 5, 55, 10, 2, 1, 15, 1, 1, 8, 0, 0, 0), 0);

  EXPECT_EQ(console().char_at(25, 5), 0xC9);
  EXPECT_EQ(console().char_at(55, 5), 0xBB);
  EXPECT_EQ(console().char_at(25, 10), 0xC8);
  EXPECT_EQ(console().char_at(55, 10), 0xBC);
  EXPECT_EQ(console().char_at(40, 5), 0xCD);
  EXPECT_EQ(console().char_at(25, 7), 0xBA);
  EXPECT_EQ(console().char_at(40, 7), 0);
  for (int y = 5; y <= 10; ++y) {
    for (int x = 25; x <= 55; ++x) ASSERT_EQ(console().attr_at(x, y), 0x1F) << x << "," << y;
  }
  for (int y = 6; y <= 11; ++y) {
    for (int x = 23; x <= 24; ++x) {
      EXPECT_EQ(console().attr_at(x, y), 0x08) << x << "," << y;
      const std::size_t at = static_cast<std::size_t>((y - 1) * 160 + (x - 1) * 2);
      EXPECT_EQ(console().char_at(x, y), before[at]) << x << "," << y;
    }
  }
  for (int x = 25; x <= 53; ++x) EXPECT_EQ(console().attr_at(x, 11), 0x08) << x;
  EXPECT_EQ(console().attr_at(54, 11), before[10 * 160 + 53 * 2 + 1]);
  EXPECT_EQ(console().window(), (platform::Rect{25, 5, 55, 10}));
  EXPECT_EQ(winlib::current_window(), 1);

  ASSERT_EQ(winlib::close_window(1), 0);
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(winlib::current_window(), 0);
}

TEST_F(WindowStack, SlotHoldsTheScreenBeforeAndTheStateAfter) {
  ASSERT_EQ(open(menu), 0);
  paint_pattern();
  const platform::ScreenImage before = screen();
  ASSERT_EQ(open(dialog), 0);

  const std::string win = machine().read_file('A', "win.dat");
  ASSERT_EQ(win.size(), 4u * 4056u);
  const std::string slot = win.substr(2 * 4056, 4056);
  EXPECT_EQ(slot.substr(0, 4000), std::string(before.begin(), before.end()));
  // 28 little-endian words: window 1 as previous, window 2 as current.
  auto word = [&](std::size_t i) {
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(slot[4000 + 2 * i]) |
                                     static_cast<std::uint8_t>(slot[4001 + 2 * i]) << 8);
  };
  const std::int16_t expected[28] = {25, 5, 55, 10, 2, 1, 15, 1, 1, 8, 0, 0, 0, 1,
                                     20, 8, 48, 13, 1, 2, 14, 4, 3, 8, 0, 0, '.', 2};
  for (std::size_t i = 0; i < 28; ++i) EXPECT_EQ(word(i), expected[i]) << "word " << i;
}

TEST_F(WindowStack, ClosingTheTopWindowMakesTheOneBeneathCurrent) {
  ASSERT_EQ(open(menu), 0);
  const platform::ScreenImage with_menu = screen();
  ASSERT_EQ(open(dialog), 0);
  EXPECT_EQ(winlib::current_window(), 2);
  EXPECT_EQ(console().window(), (platform::Rect{20, 8, 48, 13}));
  EXPECT_EQ(console().attribute(), 0x4E);

  ASSERT_EQ(winlib::close_window(2), 0);
  EXPECT_EQ(screen(), with_menu);
  EXPECT_EQ(winlib::current_window(), 1);
  EXPECT_EQ(winlib::library().window.current(), menu);
  EXPECT_EQ(winlib::library().window.previous(), menu);
  EXPECT_EQ(console().window(), (platform::Rect{25, 5, 55, 10}));
  EXPECT_EQ(console().attribute(), 0x1F);
}

TEST_F(WindowStack, RemoveWindowIsCloseWindow) {
  paint_pattern();
  const platform::ScreenImage before = screen();
  ASSERT_EQ(open(menu), 0);
  ASSERT_EQ(open(dialog), 0);
  ASSERT_EQ(winlib::remove_window(2), 0);
  EXPECT_EQ(winlib::current_window(), 1);
  ASSERT_EQ(winlib::remove_window(1), 0);
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(winlib::current_window(), 0);
}

TEST_F(WindowStack, WindowZeroLeavesCurrentWindowUntilClosed) {
  ASSERT_EQ(open(menu), 0);
  winlib::WindowParams zero = dialog;
  zero.number = 0;
  ASSERT_EQ(open(zero), 0);
  EXPECT_EQ(winlib::current_window(), 1);
  EXPECT_EQ(console().window(), (platform::Rect{20, 8, 48, 13}));
  ASSERT_EQ(winlib::close_window(0), 0);
  EXPECT_EQ(winlib::current_window(), 1);
  EXPECT_EQ(console().window(), (platform::Rect{25, 5, 55, 10}));
}

TEST_F(WindowStack, CloseWindowZeroTakesTheNumberOfTheWindowBeneath) {
  // current_window is 3 while the current parameters carry number 0 (none
  // opened yet): window 0 keeps the 3, and closing it takes the number of the
  // parameters that were current when it opened.
  winlib::library().current_window = 3;
  winlib::WindowParams zero = dialog;
  zero.number = 0;
  ASSERT_EQ(open(zero), 0);
  EXPECT_EQ(winlib::current_window(), 3);
  ASSERT_EQ(winlib::close_window(0), 0);
  EXPECT_EQ(winlib::current_window(), 0);
}

TEST_F(WindowStack, ClosingAnOlderWindowWipesTheNewerOnes) {
  paint_pattern();
  const platform::ScreenImage before = screen();
  ASSERT_EQ(open(menu), 0);
  ASSERT_EQ(open(dialog), 0);
  ASSERT_EQ(winlib::close_window(1), 0);
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(winlib::current_window(), 0);
}

TEST_F(WindowStack, ClosingASlotPastTheEndChangesNothing) {
  paint_pattern();
  ASSERT_EQ(open(menu), 0);
  const platform::ScreenImage with_menu = screen();
  const auto state = winlib::library().window.bytes;
  EXPECT_EQ(winlib::close_window(9), -1);
  EXPECT_EQ(winlib::io_error(), -1);
  EXPECT_EQ(screen(), with_menu);
  EXPECT_EQ(winlib::library().window.bytes, state);
  EXPECT_EQ(winlib::current_window(), 1);
}

TEST_F(WindowStack, ASlotCutInsideItsStateLeavesTheStateAlone) {
  ASSERT_EQ(open(menu), 0);
  fs::resize_file(machine().dir('A') / "win.dat", 4056 + 4010);
  const auto state = winlib::library().window.bytes;
  EXPECT_EQ(winlib::read_window_slot(1), -1);
  EXPECT_EQ(winlib::library().window.bytes, state);
}

TEST_F(WindowStack, HigherSlotsExtendWinDat) {
  EXPECT_EQ(winlib::write_window_slot(6), 0);
  EXPECT_EQ(fs::file_size(machine().dir('A') / "win.dat"), 7u * 4056u);
  EXPECT_EQ(winlib::read_window_slot(6), 0);
  EXPECT_EQ(winlib::read_window_slot(7), -1);
}

struct RefusedRow {
  const char* name;
  int which;  // 0 open_window, 1 close_window, 2 read_window_slot, 3 write_window_slot
};

// Failure messages name the row.
void PrintTo(const RefusedRow& row, std::ostream* os) { *os << row.name; }

class NegativeSlots : public StartedLibrary, public ::testing::WithParamInterface<RefusedRow> {};

TEST_P(NegativeSlots, AreRefusedWithoutTouchingWinDat) {
  const RefusedRow& row = GetParam();
  ASSERT_EQ(open(menu), 0);
  const std::string win_before = machine().read_file('A', "win.dat");
  const platform::ScreenImage before = screen();
  std::int16_t status = 0;
  winlib::WindowParams negative = dialog;
  negative.number = -1;
  switch (row.which) {
    case 0: status = open(negative); break;
    case 1: status = winlib::close_window(-1); break;
    case 2: status = winlib::read_window_slot(-2); break;
    default: status = winlib::write_window_slot(-32768); break;
  }
  EXPECT_EQ(status, EINVAL) << row.name;
  EXPECT_EQ(winlib::io_error(), EINVAL) << row.name;
  EXPECT_EQ(machine().read_file('A', "win.dat"), win_before) << row.name;
  EXPECT_EQ(screen(), before) << row.name;
  EXPECT_EQ(winlib::current_window(), 1) << row.name;
}

INSTANTIATE_TEST_SUITE_P(Rows, NegativeSlots,
                         ::testing::Values(RefusedRow{"open_window", 0},
                                           RefusedRow{"close_window", 1},
                                           RefusedRow{"read_window_slot", 2},
                                           RefusedRow{"write_window_slot", 3}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(WindowStack, OpenWithoutWinDatDrawsNothing) {
  ASSERT_EQ(open(menu), 0);
  const platform::ScreenImage before = screen();
  fs::remove(machine().dir('A') / "win.dat");
  EXPECT_EQ(open(dialog), ENOENT);
  EXPECT_EQ(winlib::io_error(), ENOENT);
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(winlib::current_window(), 1);
  // The state already describes the new window over the old one.
  EXPECT_EQ(winlib::library().window.current(), dialog);
  EXPECT_EQ(winlib::library().window.previous(), menu);
  EXPECT_EQ(winlib::close_window(1), ENOENT);
  EXPECT_EQ(screen(), before);
}

}  // namespace
