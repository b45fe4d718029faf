// Whole-screen snapshots in SCREEN.DAT slots and in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/winlib/library_fixture.h"
#include "winlib/library_state.h"
#include "winlib/window_manager.h"

namespace {

namespace fs = std::filesystem;
using winlib_test::StartedLibrary;

// Tests save a known screen, change everything with scribble, then restore, so whatever still
// matches the known screen was brought back by the library.
class ScreenSlots : public StartedLibrary {
 protected:
  // Window 1 open over a pattern: a window state, text window and attribute
  // that differ from the start-up ones.
  void open_menu() {
    paint_pattern();
    // Gives the text window (25,5)-(55,10) and white on blue, 1 * 16 + 15 = 0x1F, which the
    // restore test expects back.
    ASSERT_EQ(winlib::open_window(1, 25, 5, 55, 10, 2, 1, 15, 1, 1, 8, 0, 0, 0), 0);
    winlib::print_at(3, 2, "menu text");
  }
  // Everything changed: another window on top, the whole screen written over.
  void scribble() {
    // Opening window 2 also makes it the current one, which a restore must not undo.
    ASSERT_EQ(winlib::open_window(2, 2, 2, 70, 20, 1, 0, 14, 4, 1, 0, 0, 0, '#'), 0);
    for (int y = 1; y <= 25; ++y) {
      for (int x = 1; x <= 80; ++x) console().put_cell(x, y, '~', 0x4F);
    }
    // Values unlike those of both windows, so a test can tell a restored text window or attribute
    // from one left alone.
    console().set_window({30, 3, 40, 9});
    console().set_attribute(0x71);
  }
  // A slot is the 4000-byte screen image followed by 56 bytes of window state. The file must reach
  // at least to the start of slot n, or substr throws.
  std::string slot(int n) { return machine().read_file('A', "screen.dat").substr(n * 4056, 4056); }
};

TEST_F(ScreenSlots, RestoreGivesBackScreenStateTextWindowAndAttribute) {
  open_menu();
  const platform::ScreenImage before = screen();
  // A copy and not a reference, since opening window 2 changes the library's own state.
  const winlib::WindowState state = winlib::library().window;
  ASSERT_EQ(winlib::save_screen(1), 0);

  const std::string stored = slot(1);
  EXPECT_EQ(stored.substr(0, 4000), std::string(before.begin(), before.end()));
  EXPECT_EQ(stored.substr(4000), std::string(state.bytes.begin(), state.bytes.end()));
  // The file starts as three slots of zeros, so a save at the wrong offset would show here.
  EXPECT_EQ(slot(0), std::string(4056, '\0')) << "another slot was written";

  scribble();
  ASSERT_EQ(winlib::current_window(), 2);
  ASSERT_EQ(winlib::restore_screen(1), 0);
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(winlib::library().window.bytes, state.bytes);
  EXPECT_EQ(console().window(), (platform::Rect{25, 5, 55, 10}));
  EXPECT_EQ(console().attribute(), 0x1F);
  EXPECT_EQ(winlib::current_window(), 2) << "current_window is not the slot's";
}

TEST_F(ScreenSlots, FailedRestoresLeaveTheScreenAlone) {
  open_menu();
  ASSERT_EQ(winlib::save_screen(1), 0);
  scribble();
  const platform::ScreenImage scribbled = screen();
  const winlib::WindowState state = winlib::library().window;
  const fs::path file = machine().dir('A') / "screen.dat";

  struct Row {
    const char* name;
    std::uintmax_t size;  // SCREEN.DAT cut to this size; 0: deleted
    std::int16_t slot;
    std::int16_t status;
  };
  // The rows share one file and their order matters: the deletion comes last because resize_file
  // needs a file to work on. Slot 1 occupies bytes 4056 to 8111, so the cuts leave it 100 bytes of
  // image, or the whole image and 10 bytes of state.
  const Row rows[] = {
      {"slot past the end", 3 * 4056, 3, -1},
      {"slot far past the end", 3 * 4056, 30000, -1},
      {"negative slot", 3 * 4056, -1, EINVAL},
      {"cut inside the screen image", 4056 + 100, 1, -1},
      {"cut inside the window state", 4056 + 4010, 1, -1},
      {"file gone", 0, 1, ENOENT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.size == 0) {
      fs::remove(file);
    } else {
      fs::resize_file(file, row.size);
    }
    EXPECT_EQ(winlib::restore_screen(row.slot), row.status);
    EXPECT_EQ(winlib::io_error(), row.status);
    // Even with a complete image in the file, nothing may be drawn until the state has been read
    // as well.
    EXPECT_EQ(screen(), scribbled);
    EXPECT_EQ(winlib::library().window.bytes, state.bytes) << "half a state taken";
    EXPECT_EQ(console().window(), (platform::Rect{30, 3, 40, 9}));
  }
  // A save that cannot open the file takes no screen into the work image.
  winlib::library().work_image->fill(0xEE);
  // The file is still gone from the last row, and saving does not create it.
  EXPECT_EQ(winlib::save_screen(1), ENOENT);
  const winlib::ScreenBuffer& image = *winlib::library().work_image;
  EXPECT_EQ(std::count(image.begin(), image.end(), 0xEE), 4000);
}

TEST_F(ScreenSlots, SaveToASlotPastTheCountsExtendsTheFile) {
  open_menu();
  const platform::ScreenImage before = screen();
  ASSERT_EQ(winlib::save_screen(5), 0);
  // Slot 5 ends at 6 * 4056 = 24336, while the file began with slots 0 to 2 only.
  EXPECT_EQ(fs::file_size(machine().dir('A') / "screen.dat"), 6u * 4056u);
  scribble();
  ASSERT_EQ(winlib::restore_screen(5), 0);
  EXPECT_EQ(screen(), before);
}

TEST_F(ScreenSlots, MemorySnapshotLeavesTextWindowAttributeAndCurrentWindow) {
  open_menu();
  const platform::ScreenImage before = screen();
  const winlib::WindowState state = winlib::library().window;
  winlib::save_screen_mem();
  scribble();
  winlib::restore_screen_mem();
  EXPECT_EQ(screen(), before);
  // The window state does come back with the picture; the console's text window and attribute
  // below stay as scribble set them, unlike after a restore from a slot.
  EXPECT_EQ(winlib::library().window.bytes, state.bytes);
  EXPECT_EQ(console().window(), (platform::Rect{30, 3, 40, 9}));
  EXPECT_EQ(console().attribute(), 0x71);
  EXPECT_EQ(winlib::current_window(), 2);
  // No file is touched.
  EXPECT_EQ(machine().read_file('A', "screen.dat"), std::string(3 * 4056, '\0'));
}

}  // namespace
