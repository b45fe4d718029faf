// Where the swap files may not go: never through a link named like one (it
// would overwrite what the link leads to), and not onto a read-only medium,
// where they go to a private folder of the user's instead.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/dos_testing.h"
#include "platform/dos/dos_files.h"
#include "platform/machine/machine.h"
#include "tests/support/headless_machine.h"
#include "tests/support/stderr_display.h"
#include "tests/support/tree_snapshot.h"
#include "tests/winlib/library_fixture.h"
#include "winlib/library_state.h"
#include "winlib/window_manager.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HeadlessMachine;
using testing_support::StderrDisplay;

struct LinkRow {
  const char* name;
  const char* link;    // the swap file that is a link
  bool target_inside;  // the link leads to a file of the drive, else outside
  const char* message;
};

void PrintTo(const LinkRow& row, std::ostream* os) { *os << row.name; }

class SwapFileLink : public ::testing::TestWithParam<LinkRow> {};

TEST_P(SwapFileLink, IsNeverWrittenThrough) {
  const LinkRow& row = GetParam();
  HeadlessMachine m({'A', 'C'}, 'A');
  winlib_test::reset_library_state();
  const fs::path outside = m.dir('A').parent_path() / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "precious.dat") << "precious";
  m.write_file('A', "mine.dat", "mine too");
  const fs::path target = row.target_inside ? m.dir('A') / "mine.dat" : outside / "precious.dat";
  fs::create_symlink(target, m.dir('A') / row.link);
  const auto outside_before = testing_support::tree_snapshot(outside);
  const std::string inside_before = m.read_file('A', "mine.dat");
  StderrDisplay display;
  platform::console().attach(&display);

  std::array<char, 4> drive{};
  EXPECT_EXIT(winlib::init_window(3, 3, 2, drive.data(), 1), ::testing::ExitedWithCode(1),
              row.message);

  platform::console().attach(nullptr);
  EXPECT_EQ(testing_support::tree_snapshot(outside), outside_before) << row.name;
  EXPECT_EQ(m.read_file('A', "mine.dat"), inside_before) << row.name;
  EXPECT_TRUE(fs::is_symlink(m.dir('A') / row.link)) << "the link is the user's: " << row.name;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SwapFileLink,
    ::testing::Values(
        LinkRow{"WIN.DAT to a file outside", "win.dat", false,
                "Can't open WIN\\.DAT file in init_window"},
        LinkRow{"WIN.DAT to a file of the drive", "win.dat", true,
                "Can't open WIN\\.DAT file in init_window"},
        LinkRow{"SCREEN.DAT to a file outside", "screen.dat", false,
                "Can't open SCREEN\\.DAT file in init_window"}),
    [](const auto& p) { return "row" + std::to_string(p.index); });

TEST(SwapFilePlace, ReadOnlyMediumSendsThemToAPrivateFolder) {
  fs::path folder;
  {
    HeadlessMachine m({'A', 'C'}, 'A');
    winlib_test::reset_library_state();
    platform::dos_testing::set_read_only_medium(platform::dos(), 0, true);
    std::array<char, 4> drive{};
    ASSERT_EQ(winlib::init_window(3, 3, 2, drive.data(), 1), 0);

    const winlib::LibraryState& s = winlib::library();
    const std::string win_dat = s.swap_paths[winlib::win_dat]->data();
    const std::string host = s.swap_host_paths[winlib::win_dat];
    folder = fs::path(host).parent_path();
    EXPECT_EQ(win_dat.substr(2), "\\win.dat") << win_dat;
    EXPECT_NE(win_dat[0], 'A') << win_dat;
    EXPECT_EQ(fs::file_size(host), 4u * 4056u);
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the folder is the user's alone";
    EXPECT_EQ(st.st_uid, getuid());
    for (const char* name : {"win.dat", "menutemp.dat", "screen.dat"})
      EXPECT_FALSE(fs::exists(m.dir('A') / name)) << name;

    // A window opens and closes through the slots in the private folder.
    ASSERT_EQ(winlib::open_window(1, 10, 5, 30, 10, 1, 0, 15, 1, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(winlib::close_window(1), 0);
    winlib::end_window();
    EXPECT_FALSE(fs::exists(host));
  }
  EXPECT_FALSE(fs::exists(folder)) << "the private folder is left behind";
}

}  // namespace
