// Read-only media as DOS sees a write-protected disk: files open and read,
// an open for update reads and each write fails with EROFS, everything that
// would change the disk fails with EROFS, and a file without a write bit is
// still refused for update. Once on a real read-only mount (in a death
// test's child, where the test may mount) and once on the platform's
// simulated read-only drive.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/dos/dos_testing.h"
#include "platform/dos/dos_files.h"
#include "platform/machine/machine.h"
#include "tests/support/headless_machine.h"
#include "tests/support/read_only_mount.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HeadlessMachine;

enum class Medium { simulated, mounted };

// Lays out A: with a writable-looking file, a read-only one and a folder,
// makes it read-only, and runs the checks; failures go to standard error and
// the exit status says whether there were any.
[[noreturn]] void check_read_only_drive(Medium medium) {
  HeadlessMachine m{{'A', 'C'}, 'A'};
  m.write_file('A', "data.txt", "data");
  m.write_file('A', "ro.txt", "keep");
  fs::permissions(m.dir('A') / "ro.txt", fs::perms::owner_read);
  fs::create_directories(m.dir('A') / "dir");
  platform::DosFiles& dos = platform::dos();
  if (medium == Medium::mounted) {
    if (!testing_support::mount_read_only(m.dir('A'))) {
      std::fprintf(stderr, "cannot mount\n");
      _exit(3);
    }
    dos.map_drive(0, m.dir('A').string());  // the disk as it is now
  } else {
    platform::dos_testing::set_read_only_medium(dos, 0, true);
  }
  int failures = 0;
  auto check = [&](bool ok, const char* what) {
    if (!ok) {
      std::fprintf(stderr, "FAILED: %s (errno %d)\n", what, errno);
      ++failures;
    }
  };

  std::FILE* f = dos.open("DATA.TXT", "r+b");
  check(f != nullptr, "an open for update succeeds");
  if (f != nullptr) {
    char buffer[4] = {};
    check(std::fread(buffer, 4, 1, f) == 1 && std::string(buffer, 4) == "data", "it reads");
    check(std::fseek(f, 0, SEEK_SET) == 0, "it positions");
    errno = 0;
    check(std::fwrite("X", 1, 1, f) == 0 && errno == EROFS, "a write fails with EROFS");
    std::fclose(f);
  }
  errno = 0;
  check(dos.open("RO.TXT", "r+b") == nullptr && errno == EACCES,
        "a file without a write bit is refused for update");
  f = dos.open("RO.TXT", "rb");
  check(f != nullptr, "a read-only file opens for reading");
  if (f != nullptr) std::fclose(f);
  errno = 0;
  check(dos.open("DATA.TXT", "wb") == nullptr && errno == EROFS, "no truncation");
  errno = 0;
  check(dos.open("NEW.TXT", "wb") == nullptr && errno == EROFS, "no new file by open");
  check(dos.create("NEW.TXT").error == EROFS, "no new file by create");
  check(dos.create("DATA.TXT").error == EROFS, "no truncation by create");
  check(dos.remove("DATA.TXT").error == EROFS, "no deletion");
  check(dos.rename("DATA.TXT", "OTHER.TXT").error == EROFS, "no renaming");
  check(dos.make_directory("NEWDIR").error == EROFS, "no new folder");
  check(dos.remove_directory("DIR").error == EROFS, "no folder removed");

  check(m.read_file('A', "data.txt") == "data", "the file is unchanged");
  check(!fs::exists(m.dir('A') / "NEW.TXT"), "nothing new on the disk");
  std::fflush(stderr);
  _exit(failures == 0 ? 0 : 1);
}

TEST(ReadOnlyMedium, SimulatedDriveBehavesAsAWriteProtectedDisk) {
  EXPECT_EXIT(check_read_only_drive(Medium::simulated), ::testing::ExitedWithCode(0), "");
}

TEST(ReadOnlyMedium, ReadOnlyMountBehavesAsAWriteProtectedDisk) {
  if (!testing_support::can_mount_read_only())
    GTEST_SKIP() << "this process may not mount; the simulated drive stands in";
  EXPECT_EXIT(check_read_only_drive(Medium::mounted), ::testing::ExitedWithCode(0), "");
}

// A disk put in after the drive was mapped (mounted on the drive's folder)
// is the drive from then on, as a floppy put into drive A: is.
[[noreturn]] void check_disk_put_in_later() {
  HeadlessMachine m{{'A', 'C'}, 'A'};
  m.write_file('A', "old.txt", "old");
  platform::DosFiles& dos = platform::dos();
  std::FILE* before = dos.open("OLD.TXT", "rb");
  if (before != nullptr) std::fclose(before);
  if (unshare(CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("disk", m.dir('A').c_str(), "tmpfs", 0, nullptr) != 0) {
    std::fprintf(stderr, "cannot mount\n");
    _exit(3);
  }
  m.write_file('A', "new.txt", "new");
  const auto found = dos.find_files("*.*", 0);
  const bool listed = found && found->size() == 1 && found->front().name == "NEW.TXT";
  std::FILE* f = dos.open("NEW.TXT", "rb");
  const bool opened = f != nullptr;
  if (f != nullptr) std::fclose(f);
  std::fprintf(stderr, "%s %s\n", opened ? "opened" : "not opened",
               listed ? "listed" : "not listed");
  _exit(before != nullptr && opened && listed ? 0 : 1);
}

TEST(ReadOnlyMedium, ADiskMountedOnADriveAfterItWasMappedIsTheDrive) {
  if (!testing_support::can_mount_read_only()) GTEST_SKIP() << "this process may not mount";
  EXPECT_EXIT(check_disk_put_in_later(), ::testing::ExitedWithCode(0), "opened listed");
}

}  // namespace
