// The installer on the disks it meets in the wild: a distribution disk on a
// read-only medium (a CD image, a read-only share) installs as from any
// other; a swap file name on the destination that is a link is never
// written through.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "install/install_program.h"
#include "install/installer_state.h"
#include "platform/dos/dos_testing.h"
#include "platform/machine/machine.h"
#include "tests/install/sample_disk_run.h"
#include "tests/support/headless_machine.h"
#include "tests/support/read_only_mount.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"
#include "tests/support/tree_snapshot.h"
#include "tests/support/watched_keys.h"

namespace {

namespace fs = std::filesystem;
using testing_support::build_program;
using testing_support::run_program;

// Package 2 of the sample disk, as the unattended install test types it.
const char* const install_keys = "C Enter Space  Enter Esc  2 Enter  Enter Enter Enter  Space\n";

class InstallFromDisk : public install_testing::SampleDiskRun {
 protected:
  InstallFromDisk() : SampleDiskRun("install-ro") {}
  std::map<std::string, std::string> settings() const {
    return SampleDiskRun::settings(install_keys);
  }
};

TEST_F(InstallFromDisk, AReadOnlyMountInstallsAsAnyOtherDisk) {
  if (!testing_support::can_mount_read_only())
    GTEST_SKIP() << "this process may not mount; SimulatedReadOnlyDiskReachesTheTitleScreen "
                    "stands in";
  const auto before = testing_support::tree_snapshot(root / "A");
  // The disk is mounted read-only in a mount namespace of the run's own.
  const std::string disk = (root / "A").string();
  const auto run = run_program(
      "/usr/bin/unshare",
      {"--mount", "--propagation", "private", "/bin/sh", "-c",
       "mount --bind \"$1\" \"$1\" && mount -o remount,ro,bind \"$1\" \"$1\" && "
       "touch \"$1/probe\" 2>/dev/null && exit 99; exec \"$2\"",
       "sh", disk, build_program("install").string()},
      root / "A", settings());
  ASSERT_NE(run.status, 99) << "the disk was not read-only";
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(dump().find("Installation is complete."), std::string::npos) << dump();
  EXPECT_TRUE(fs::exists(root / "C" / "DEMO" / "DEMO.EXE"));
  EXPECT_EQ(testing_support::tree_snapshot(root / "A"), before);
  EXPECT_FALSE(testing_support::swap_file_below(root));
}

TEST_F(InstallFromDisk, ASwapFileLinkOnTheDestinationIsNotWrittenThrough) {
  const fs::path outside = root / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "precious.dat") << "precious";
  fs::create_symlink(outside / "precious.dat", root / "C" / "win.dat");
  const auto before = testing_support::tree_snapshot(outside);
  const auto run = run_program(build_program("install"), {}, root / "A", settings());
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE((run.output + dump()).find("Can't open WIN.DAT file in init_window"),
            std::string::npos)
      << run.output << dump();
  EXPECT_EQ(testing_support::tree_snapshot(outside), before);
  EXPECT_TRUE(fs::is_symlink(root / "C" / "win.dat"));
}

// Where the test may not mount: files without a write bit on the platform's
// simulated read-only drive, the installer run (in a child of the test) up to
// its title screen and the mode menu after it; it ends when the keys do.
void run_to_the_mode_menu() {
  testing_support::HeadlessMachine disks{{'A', 'C'}, 'A'};
  fs::copy(testing_support::build_path("examples/disk"), disks.dir('A'),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  for (const auto& e : fs::recursive_directory_iterator(disks.dir('A')))
    if (e.is_regular_file()) fs::permissions(e.path(), fs::perms::owner_read);
  platform::dos_testing::set_read_only_medium(platform::dos(), 0, true);
  auto watch = [&](std::size_t key_index) {
    const std::string screen = disks.console().dump();
    if (key_index == 2 && screen.find("HIT ANY KEY") != std::string::npos &&
        fs::exists(disks.dir('C') / "win.dat"))
      std::fprintf(stderr, "title screen shown\n");
    if (key_index == 3 && screen.find("1) Install") != std::string::npos)
      std::fprintf(stderr, "mode menu shown\n");
  };
  disks.machine().keyboard.set_source(std::make_unique<testing_support::WatchedKeys>(
      testing_support::keys_of("c\r  "), watch));
  installer::run_install_program();
}

TEST(InstallFromReadOnlyDisk, SimulatedReadOnlyDiskReachesTheTitleScreen) {
  EXPECT_EXIT(run_to_the_mode_menu(), [](int) { return true; },
              "title screen shown\nmode menu shown");
}

}  // namespace
