// The swap folder's lock: a run takes over no swap-named file it did not
// make (a user's own, another run's at the same time), a program started by
// the holder shares its folder, a run ended by SIGKILL leaves files the next
// one takes, and a link put in a swap file's place during the run is never
// written through.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/dos_testing.h"
#include "platform/machine/machine.h"
#include "tests/support/headless_machine.h"
#include "tests/support/killed_run.h"
#include "tests/support/stderr_display.h"
#include "tests/winlib/library_fixture.h"
#include "winlib/library_state.h"
#include "winlib/window_manager.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HeadlessMachine;
using testing_support::StderrDisplay;

constexpr const char* lock_file = ".winlib-swap.lock";

class SwapLock : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("WINLIB_SWAP_LOCK");
    winlib_test::reset_library_state();
    platform::console().attach(&display);
  }
  void TearDown() override {
    platform::console().attach(nullptr);
    ::unsetenv("WINLIB_SWAP_LOCK");
  }
  int start() {
    std::array<char, 4> drive{};
    return winlib::init_window(3, 3, 2, drive.data(), 1);
  }
  // In a forked process standing for another program: the parent's swap
  // files are not its to remove at its end.
  static void as_another_process() {
    for (const std::string& host : winlib::library().swap_host_paths)
      if (!host.empty()) platform::unregister_cleanup_file(host);
    winlib::library() = winlib::LibraryState{};
  }
  HeadlessMachine m{{'A', 'C'}, 'A'};
  StderrDisplay display;
};

TEST_F(SwapLock, AUsersOwnSwapNamedFilesAreNeverTakenOver) {
  for (const char* name : {"win.dat", "menutemp.dat", "screen.dat"}) {
    SCOPED_TRACE(name);
    m.write_file('A', name, "the user's");
    EXPECT_EXIT(start(), ::testing::ExitedWithCode(1), "Can't open .* file in init_window");
    EXPECT_EQ(m.read_file('A', name), "the user's");
    fs::remove(m.dir('A') / name);
  }
}

TEST_F(SwapLock, ASecondRunOnTheFolderStopsAndTheFirstKeepsItsFiles) {
  ASSERT_EQ(start(), 0);
  const auto size = fs::file_size(m.dir('A') / "win.dat");
  // Another run: the process of the death test, without the holder's word.
  EXPECT_EXIT(
      {
        ::unsetenv("WINLIB_SWAP_LOCK");
        as_another_process();
        start();
      },
      ::testing::ExitedWithCode(1), "Can't open WIN\\.DAT file in init_window");
  EXPECT_EQ(fs::file_size(m.dir('A') / "win.dat"), size);
  // A program the holder starts (a reader under its launcher) shares it.
  EXPECT_EXIT(
      {
        as_another_process();
        std::_Exit(start() == 0 ? 7 : 8);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_TRUE(fs::exists(m.dir('A') / lock_file)) << "the holder's lock stays";
  ASSERT_EQ(winlib::open_window(1, 10, 5, 30, 10, 1, 0, 15, 1, 1, 0, 0, 0, 0), 0);
  EXPECT_EQ(winlib::close_window(1), 0);
  winlib::end_window();
  EXPECT_FALSE(fs::exists(m.dir('A') / lock_file));
  EXPECT_FALSE(fs::exists(m.dir('A') / "win.dat"));
}

TEST_F(SwapLock, FilesLeftByARunThatIsGoneAreTakenOverAndRemoved) {
  // What SIGKILL leaves: the lock file, held by no one, and the swap files.
  for (const char* name : {"win.dat", "menutemp.dat", "screen.dat"}) m.write_file('A', name, "old");
  // Longer than any process id: the new holder's id is all it holds then.
  m.write_file('A', lock_file, "99999999999999");
  ASSERT_EQ(start(), 0);
  EXPECT_EQ(m.read_file('A', lock_file), std::to_string(::getpid()));
  EXPECT_EQ(fs::file_size(m.dir('A') / "win.dat"), 4u * 4056u);
  winlib::end_window();
  for (const char* name : {"win.dat", "menutemp.dat", "screen.dat", lock_file})
    EXPECT_FALSE(fs::exists(m.dir('A') / name)) << name;
}

TEST_F(SwapLock, ALinkPutInASwapFilesPlaceDuringTheRunIsNotWrittenThrough) {
  ASSERT_EQ(start(), 0);
  m.write_file('A', "mine.dat", "mine");
  fs::remove(m.dir('A') / "win.dat");
  fs::create_symlink(m.dir('A') / "mine.dat", m.dir('A') / "win.dat");
  EXPECT_NE(winlib::open_window(1, 10, 5, 30, 10, 1, 0, 15, 1, 1, 0, 0, 0, 0), 0);
  EXPECT_EQ(m.read_file('A', "mine.dat"), "mine");
  winlib::end_window();
  EXPECT_EQ(m.read_file('A', "mine.dat"), "mine");
}

TEST_F(SwapLock, AFolderTheUserCannotWriteSendsThemToThePrivateFolder) {
  platform::dos_testing::set_new_entries_denied(platform::dos(), 0, true);
  ASSERT_EQ(start(), 0);
  const std::string host = winlib::library().swap_host_paths[winlib::win_dat];
  EXPECT_NE(fs::path(host).parent_path().filename().string().find("winlib-swap-"),
            std::string::npos)
      << host;
  EXPECT_TRUE(fs::exists(host));
  EXPECT_FALSE(fs::exists(m.dir('A') / "win.dat"));
  winlib::end_window();
  EXPECT_FALSE(fs::exists(host));
}

TEST_F(SwapLock, PrivateFoldersOfRunsThatAreGoneAreRemoved) {
  const fs::path tmp = m.dir('A').parent_path() / "tmp";
  fs::create_directories(tmp);
  // A process id that is no process's now.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const auto left = [&](const char* name, pid_t owner) {
    const fs::path folder = tmp / name;
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(folder / lock_file) << owner;
    std::ofstream(folder / "win.dat") << "old";
    return folder;
  };
  const fs::path killed = left("winlib-swap-killed", gone);
  const fs::path alive = left("winlib-swap-alive", getpid());
  ::setenv("TMPDIR", tmp.c_str(), 1);
  platform::dos_testing::set_read_only_medium(platform::dos(), 0, true);
  const int started = start();
  ::unsetenv("TMPDIR");
  ASSERT_EQ(started, 0);
  EXPECT_FALSE(fs::exists(killed)) << "a killed run's folder is left behind";
  EXPECT_TRUE(fs::exists(alive / "win.dat")) << "a live run's folder is not ours to take";
  winlib::end_window();
}

// A run that dies after making its private folder and before its lock is
// in it: the folder is still known as a gone run's, and the next run removes
// it.
TEST_F(SwapLock, APrivateFolderOfARunKilledBeforeItsLockIsRemoved) {
  const fs::path tmp = m.dir('A').parent_path() / "tmp";
  fs::create_directories(tmp);
  ::setenv("TMPDIR", tmp.c_str(), 1);
  platform::dos_testing::set_read_only_medium(platform::dos(), 0, true);
  ASSERT_TRUE(testing_support::killed_once_its_private_folder_is_made([&] { start(); }));
  std::vector<fs::path> left;
  for (const auto& e : fs::directory_iterator(tmp)) left.push_back(e.path());
  ASSERT_EQ(left.size(), 1u);
  ASSERT_FALSE(fs::exists(left[0] / lock_file)) << "killed before its lock";
  const int started = start();
  ::unsetenv("TMPDIR");
  ASSERT_EQ(started, 0);
  EXPECT_FALSE(fs::exists(left[0])) << left[0] << " was left behind";
  winlib::end_window();
}

}  // namespace
