// Start-up and shutdown of the window system: buffers, free-space test, the
// placement and size of the swap files, and every failure path.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "platform/dos/dos_testing.h"
#include "tests/support/failing_allocation.h"
#include "tests/support/headless_machine.h"
#include "tests/support/stderr_display.h"
#include "tests/winlib/library_fixture.h"
#include "winlib/library_state.h"
#include "winlib/window_manager.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HeadlessMachine;
using testing_support::StderrDisplay;

bool all_zero(const std::string& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

struct Placement {
  const char* name;
  char current_drive;
  const char* current_dir;  // DOS path made current on its drive before the call
  const char* swap_drive;
  std::int16_t window_slots, page_count, screen_slots;
  const char* swap_drive_after;
  const char* win_dat_path;  // DOS name the library uses
  char host_drive;           // where the files land on the host
  const char* host_subdir;
};

// Failure messages name the row.
void PrintTo(const Placement& row, std::ostream* os) { *os << row.name; }

class InitWindowPlacement : public ::testing::TestWithParam<Placement> {};

TEST_P(InitWindowPlacement, PlacesAndSizesTheSwapFiles) {
  const Placement& row = GetParam();
  HeadlessMachine m({'A', 'C', 'G'}, 'A');
  winlib_test::reset_library_state();
  fs::create_directories(m.dir('A') / "DEMO");
  fs::create_directories(m.dir('C') / "WORK");
  ASSERT_EQ(platform::dos().change_directory("C:\\WORK").error, 0);
  platform::dos().select_drive(row.current_drive - 'A');
  if (row.current_dir[0] != '\0') {
    ASSERT_EQ(platform::dos().change_directory(row.current_dir).error, 0);
  }

  std::array<char, 8> drive{};
  std::copy_n(row.swap_drive, std::char_traits<char>::length(row.swap_drive), drive.begin());
  ASSERT_EQ(winlib::init_window(row.window_slots, row.page_count, row.screen_slots,
                                drive.data(), 1),
            0)
      << row.name;

  EXPECT_STREQ(drive.data(), row.swap_drive_after) << row.name;
  EXPECT_STREQ(winlib::swap_path(winlib::win_dat), row.win_dat_path) << row.name;
  const fs::path dir = m.dir(row.host_drive) / row.host_subdir;
  const std::array<std::pair<const char*, std::uintmax_t>, 3> files{{
      {"win.dat", 4056u * static_cast<std::uintmax_t>(row.window_slots + 1)},
      {"menutemp.dat", 2000u * static_cast<std::uintmax_t>(row.page_count)},
      {"screen.dat", 4056u * static_cast<std::uintmax_t>(row.screen_slots + 1)},
  }};
  for (const auto& [name, size] : files) {
    const fs::path p = dir / name;
    ASSERT_TRUE(fs::exists(p)) << row.name << ": " << p;
    EXPECT_EQ(fs::file_size(p), size) << row.name << ": " << name;
    const std::string relative = (fs::path(row.host_subdir) / name).string();
    EXPECT_TRUE(all_zero(m.read_file(row.host_drive, relative))) << row.name << ": " << name;
  }
  winlib::end_window();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, InitWindowPlacement,
    ::testing::Values(
        Placement{"launcher in the root of A", 'A', "", "", 3, 3, 2, "", "A:\\win.dat", 'A', ""},
        Placement{"empty text, current directory", 'A', "A:\\DEMO", "", 3, 3, 2, "",
                  "A:\\DEMO\\win.dat", 'A', "DEMO"},
        Placement{"c while A is current: root of C", 'A', "", "c", 6, 2, 2, "C:", "C:\\win.dat",
                  'C', ""},
        Placement{"c while C is current: current directory of C", 'C', "", "c", 6, 2, 2, "C",
                  "C:\\WORK\\win.dat", 'C', "WORK"},
        Placement{"G: sorts after G", 'A', "", "G:", 3, 3, 2, "G:", "A:\\win.dat", 'A', ""},
        Placement{"H is outside A-G", 'A', "A:\\DEMO", "h", 1, 4, 0, "H", "A:\\DEMO\\win.dat",
                  'A', "DEMO"},
        Placement{"text starting with the current drive", 'A', "", "ab", 0, 1, 0, "AB",
                  "A:\\win.dat", 'A', ""},
        Placement{"no pages", 'A', "", "", 2, 0, 1, "", "A:\\win.dat", 'A', ""},
        // More empty slots than go out in one write, and a run cut short.
        Placement{"many slots", 'A', "", "", 40, 33, 16, "", "A:\\win.dat", 'A', ""}),
    [](const auto& p) { return "row" + std::to_string(p.index); });

TEST(InitWindow, SetsUpBuffersAndVariables) {
  HeadlessMachine m;
  winlib_test::reset_library_state();
  winlib::WindowState before;
  before.set_word(3, 77);
  winlib::library().window = before;
  winlib::library().current_window = 4;
  char drive[2] = "";
  ASSERT_EQ(winlib::init_window(3, 3, 2, drive, 2), 0);

  const winlib::LibraryState& s = winlib::library();
  ASSERT_TRUE(s.started());
  EXPECT_EQ(s.printer_port, 1);
  EXPECT_EQ(s.window_slot_count, 4);
  EXPECT_EQ(s.page_count, 3);
  EXPECT_EQ(s.screen_slot_count, 3);
  const auto& page = *s.print_page;
  EXPECT_TRUE(std::all_of(page.begin(), page.begin() + 4800, [](char c) { return c == ' '; }));
  EXPECT_EQ(page[4800], '\0');
  auto zero = [](auto b) { return b == 0; };
  EXPECT_TRUE(std::all_of(s.work_image->begin(), s.work_image->end(), zero));
  EXPECT_TRUE(std::all_of(s.saved_image->begin(), s.saved_image->end(), zero));
  EXPECT_TRUE(std::all_of(s.page_buffer->begin(), s.page_buffer->end(), zero));
  // The window state and current_window belong to the run, not to a start.
  EXPECT_EQ(s.window.bytes, before.bytes);
  EXPECT_EQ(s.current_window, 4);
  winlib::end_window();
}

TEST(EndWindow, DeletesTheSwapFilesAndKeepsTheWindowState) {
  HeadlessMachine m;
  winlib_test::reset_library_state();
  char drive[2] = "";
  ASSERT_EQ(winlib::init_window(3, 3, 2, drive, 1), 0);
  ASSERT_EQ(winlib::open_window(1, 25, 5, 55, 10, 2, 1, 15, 1, 1, 8, 0, 0, 0), 0);
  const auto state = winlib::library().window.bytes;

  EXPECT_EQ(winlib::end_window(), 0);
  for (const char* name : {"win.dat", "menutemp.dat", "screen.dat"}) {
    EXPECT_FALSE(fs::exists(m.dir('A') / name)) << name;
  }
  EXPECT_FALSE(winlib::library().started());
  EXPECT_EQ(winlib::library().window.bytes, state);
  EXPECT_EQ(winlib::current_window(), 1);

  // A second start creates the files anew, zero-filled.
  ASSERT_EQ(winlib::init_window(3, 3, 2, drive, 1), 0);
  EXPECT_EQ(fs::file_size(m.dir('A') / "win.dat"), 16224u);
  EXPECT_TRUE(all_zero(m.read_file('A', "win.dat")));
  EXPECT_EQ(winlib::end_window(), 0);
  EXPECT_EQ(winlib::end_window(), 0);  // a second shutdown finds nothing to do
}

// Swap space is counted in units of 4056 bytes; pages count half a unit each,
// rounded down. The free-space test looks at the drive the text names.
struct SpaceRow {
  const char* name;
  std::int16_t window_slots, page_count, screen_slots;
  const char* swap_drive;
  std::optional<std::uint64_t> free_a, free_c;
  bool fits;
};

void PrintTo(const SpaceRow& row, std::ostream* os) { *os << row.name; }

class InitWindowSpace : public ::testing::TestWithParam<SpaceRow> {};

TEST_P(InitWindowSpace, ChecksFreeSpaceBeforeCreatingAnything) {
  const SpaceRow& row = GetParam();
  HeadlessMachine m({'A', 'C'}, 'A');
  winlib_test::reset_library_state();
  platform::dos_testing::set_free_bytes(platform::dos(), 0, row.free_a);
  platform::dos_testing::set_free_bytes(platform::dos(), 2, row.free_c);
  std::array<char, 4> drive{};
  std::copy_n(row.swap_drive, std::char_traits<char>::length(row.swap_drive), drive.begin());
  StderrDisplay display;
  platform::console().attach(&display);
  auto start = [&] {
    winlib::init_window(row.window_slots, row.page_count, row.screen_slots, drive.data(), 1);
  };
  if (row.fits) {
    start();
    EXPECT_TRUE(winlib::library().started()) << row.name;
    winlib::end_window();
  } else {
    EXPECT_EXIT(start(), ::testing::ExitedWithCode(1), "Not enough disks space in init_window")
        << row.name;
    for (char d : {'A', 'C'}) {
      for (const char* name : {"win.dat", "menutemp.dat", "screen.dat"}) {
        EXPECT_FALSE(fs::exists(m.dir(d) / name)) << row.name << ": " << d << ":" << name;
      }
    }
  }
  platform::console().attach(nullptr);
}

// 14000 free bytes are 27 sectors of 512 bytes, 13824 bytes: 3 units.
INSTANTIATE_TEST_SUITE_P(
    Rows, InitWindowSpace,
    ::testing::Values(
        SpaceRow{"three pages are one unit", 0, 3, 0, "", 14000, std::nullopt, true},
        SpaceRow{"four pages are two units", 0, 4, 0, "", 14000, std::nullopt, false},
        SpaceRow{"launcher needs 8 units", 3, 3, 2, "", 8 * 4056 + 512, std::nullopt, true},
        SpaceRow{"launcher with 7 units", 3, 3, 2, "", 7 * 4056 + 512, std::nullopt, false},
        SpaceRow{"installer needs 11 units on C", 6, 2, 2, "c", 0, 11 * 4056 + 512, true},
        SpaceRow{"installer with 10 units on C", 6, 2, 2, "c", 1000000, 10 * 4056 + 512, false},
        SpaceRow{"empty disk", 0, 0, 0, "", 0, std::nullopt, false}),
    [](const auto& p) { return "row" + std::to_string(p.index); });

// Start-ups that end the program with status 1 after a message at the cursor.
struct FailureRow {
  const char* name;
  const char* swap_drive;
  int failing_allocation;    // the n-th buffer cannot be had (0: all can)
  const char* block_name;    // a directory of this name in A:\ stops its creation
  std::optional<std::uint64_t> room;  // bytes that A: takes before it is full
  const char* message;
  std::int16_t page_count = 3;
};

void PrintTo(const FailureRow& row, std::ostream* os) { *os << row.name; }

class InitWindowFailure : public ::testing::TestWithParam<FailureRow> {};

TEST_P(InitWindowFailure, PrintsItsMessageUndoesItsWorkAndExits) {
  const FailureRow& row = GetParam();
  HeadlessMachine m({'A', 'C'}, 'A');
  winlib_test::reset_library_state();
  if (row.block_name[0] != '\0') fs::create_directories(m.dir('A') / row.block_name);
  platform::dos_testing::set_write_room(platform::dos(), 0, row.room);
  std::array<char, 8> drive{};
  std::copy_n(row.swap_drive, std::char_traits<char>::length(row.swap_drive), drive.begin());
  StderrDisplay display;
  platform::console().attach(&display);

  EXPECT_EXIT(
      {
        testing_support::fail_nth_allocation(row.failing_allocation);
        winlib::init_window(3, row.page_count, 2, drive.data(), 1);
      },
      ::testing::ExitedWithCode(1),
              row.message)
      << row.name;

  platform::console().attach(nullptr);
  for (char d : {'A', 'C'}) {
    for (const char* name : {"win.dat", "menutemp.dat", "screen.dat"}) {
      if (row.block_name == std::string(name)) continue;
      EXPECT_FALSE(fs::exists(m.dir(d) / name)) << row.name << ": " << d << ":" << name;
    }
  }
  // What was there before the start-up is not the library's to delete.
  if (row.block_name[0] != '\0') {
    EXPECT_TRUE(fs::is_directory(m.dir('A') / row.block_name)) << row.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, InitWindowFailure,
    ::testing::Values(
        FailureRow{"C: gets a second colon", "C:", 0, "", std::nullopt,
                   "Can't open WIN\\.DAT file in init_window"},
        FailureRow{"no memory for the first buffer", "", 1, "", std::nullopt,
                   "Not enough memory in init_window"},
        FailureRow{"no memory for the last path", "", 8, "", std::nullopt,
                   "Not enough memory in init_window"},
        FailureRow{"WIN.DAT cannot be created", "", 0, "win.dat", std::nullopt,
                   "Can't open WIN\\.DAT file in init_window"},
        FailureRow{"MENUTEMP.DAT cannot be created", "", 0, "menutemp.dat", std::nullopt,
                   "Can't open MENUTEMP\\.DAT file in init_window"},
        FailureRow{"SCREEN.DAT cannot be created", "", 0, "screen.dat", std::nullopt,
                   "Can't open SCREEN\\.DAT file in init_window"},
        FailureRow{"WIN.DAT on a full disk", "", 0, "", 0,
                   "Write error WIN\\.DAT file in init_window"},
        FailureRow{"MENUTEMP.DAT on a full disk", "", 0, "", 4 * 4056,
                   "Write error MENUTEMP\\.DAT file in init_window"},
        FailureRow{"SCREEN.DAT on a full disk", "", 0, "", 4 * 4056 + 3 * 2000,
                   "Write error SCREEN\\.DAT file in init_window"},
        // Half a page fits.
        FailureRow{"one MENUTEMP.DAT page on a full disk", "", 0, "", 4 * 4056 + 1000,
                   "Write error MENUTEMP\\.DAT file in init_window", 1}),
    [](const auto& p) { return "row" + std::to_string(p.index); });

TEST(InitWindow, FreeSpaceOfAnUnmappedDriveCountsAsNone) {
  HeadlessMachine m({'A', 'C'}, 'A');
  winlib_test::reset_library_state();
  char drive[4] = "G:";
  StderrDisplay display;
  platform::console().attach(&display);
  EXPECT_EXIT(winlib::init_window(3, 3, 2, drive, 1), ::testing::ExitedWithCode(1),
              "Not enough disks space in init_window");
  platform::console().attach(nullptr);
  EXPECT_FALSE(fs::exists(m.dir('A') / "win.dat"));
}

TEST(InitWindow, SwapFilesGoWhenTheProgramIsEndedAndOnlyWhileRegistered) {
  HeadlessMachine m;
  winlib_test::reset_library_state();
  char drive[2] = "";
  // Ended while started: the platform deletes the swap files on its way out.
  EXPECT_EXIT(
      {
        winlib::init_window(3, 3, 2, drive, 1);
        platform::end_program(3);
      },
      ::testing::ExitedWithCode(3), "");
  for (const char* name : {"win.dat", "menutemp.dat", "screen.dat"}) {
    EXPECT_FALSE(fs::exists(m.dir('A') / name)) << name;
  }
  // After end_window a file of the same name is someone else's.
  EXPECT_EXIT(
      {
        winlib::init_window(3, 3, 2, drive, 1);
        winlib::end_window();
        m.write_file('A', "win.dat", "kept");
        platform::end_program(3);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(m.read_file('A', "win.dat"), "kept");
}

}  // namespace
