// File copy through the work image, make_file, and the directory scan.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/dos/dos_testing.h"
#include "platform/machine/machine.h"
#include "tests/support/child_run.h"
#include "tests/winlib/library_fixture.h"
#include "winlib/files_and_devices.h"
#include "winlib/library_state.h"

namespace {

namespace fs = std::filesystem;
using winlib_test::StartedLibrary;

// Bytes that differ from one position to the next, so that a piece copied
// to the wrong place shows.
std::string pattern_bytes(std::size_t size, int seed = 0) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251 + seed) & 0xFF);
  return bytes;
}

using CopyFile = StartedLibrary;

constexpr std::int16_t any_error = 0x7FFF;

struct PieceCase {
  std::size_t size;
  std::optional<std::size_t> target_before;  // an existing target of this size
};

// The work image holds the last piece afterwards, over what the pieces
// before it left: that shows where each piece began and ended.
TEST_F(CopyFile, CopiesInPiecesOfAtMost4000Bytes) {
  const PieceCase cases[] = {{4000, {}}, {4001, {}}, {12000, {}}, {1, {}}, {0, {}},
                             {5000, 10000}, {0, 300}, {8001, 8001}};
  for (const PieceCase& c : cases) {
    SCOPED_TRACE("source of " + std::to_string(c.size) + " bytes");
    const std::string source = pattern_bytes(c.size);
    machine().write_file('A', "SRC.BIN", source);
    fs::remove(machine().dir('A') / "DST.BIN");
    if (c.target_before) machine().write_file('A', "DST.BIN", pattern_bytes(*c.target_before, 99));
    winlib::library().work_image->fill(0xEE);

    ASSERT_EQ(winlib::copy_file("SRC.BIN", "DST.BIN"), 0);
    EXPECT_EQ(machine().read_file('A', "DST.BIN"), source);
    EXPECT_EQ(machine().read_file('A', "SRC.BIN"), source);

    std::string expected(4000, '\xEE');
    for (std::size_t start = 0; start < c.size; start += 4000) {
      const std::size_t n = std::min<std::size_t>(4000, c.size - start);
      expected.replace(0, n, source.substr(start, n));
    }
    const auto& image = *winlib::library().work_image;
    EXPECT_EQ(std::string(image.begin(), image.end()), expected);
  }
}

TEST_F(CopyFile, FailuresLeaveNoPartialTargetAndNeverTouchTheSource) {
  const std::string source = pattern_bytes(9000);
  struct Row {
    const char* name;
    const char* from;
    const char* to;
    std::function<void()> prepare;
    std::int16_t status;  // any_error: any error number will do
    std::optional<std::string> target_after;  // nullopt: no target file
  };
  const fs::path dst = machine().dir('A') / "DST.BIN";
  const Row rows[] = {
      {"missing source, no target", "NONE.BIN", "DST.BIN", [] {}, ENOENT, std::nullopt},
      {"missing source, target kept", "NONE.BIN", "DST.BIN",
       [&] { machine().write_file('A', "DST.BIN", "keep"); }, ENOENT, "keep"},
      {"source is a directory", "SUBDIR", "DST.BIN",
       [&] { fs::create_directories(machine().dir('A') / "SUBDIR"); }, EISDIR, std::nullopt},
      {"read-only target", "SRC.BIN", "DST.BIN",
       [&] {
         machine().write_file('A', "DST.BIN", "old");
         fs::permissions(dst, fs::perms::owner_read);
       },
       EACCES, "old"},
      {"onto itself", "SRC.BIN", "SRC.BIN", [] {}, EINVAL, std::nullopt},
      {"onto itself by another spelling", "SRC.BIN", "a:\\src.bin", [] {}, EINVAL, std::nullopt},
      // The host's stream keeps no error number for a write cut short half
      // way, so the rule's stand-in for "no number" is what may come back.
      {"onto a disk that fills in the second piece", "SRC.BIN", "DST.BIN",
       [] { platform::dos_testing::set_write_room(platform::dos(), 0, 5000); }, any_error, std::nullopt},
      {"onto a full disk", "SRC.BIN", "DST.BIN", [] { platform::dos_testing::set_write_room(platform::dos(), 0, 0); },
       ENOSPC, std::nullopt},
      {"onto a read-only medium", "SRC.BIN", "C:\\DST.BIN",
       [] { platform::dos_testing::set_read_only_medium(platform::dos(), 2, true); }, EROFS, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    machine().write_file('A', "SRC.BIN", source);
    fs::remove(dst);
    row.prepare();
    const std::int16_t status = winlib::copy_file(row.from, row.to);
    if (row.status == any_error) {
      EXPECT_GT(status, 0);
    } else {
      EXPECT_EQ(status, row.status);
    }
    EXPECT_EQ(winlib::io_error(), status);
    EXPECT_EQ(machine().read_file('A', "SRC.BIN"), source);
    if (row.target_after) {
      EXPECT_EQ(machine().read_file('A', "DST.BIN"), *row.target_after);
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(dst))) << "a target was left";
    }
    EXPECT_FALSE(fs::exists(machine().dir('C') / "DST.BIN"));
    if (fs::exists(dst)) fs::permissions(dst, fs::perms::owner_all);
    platform::dos_testing::set_write_room(platform::dos(), 0, std::nullopt);
    platform::dos_testing::set_read_only_medium(platform::dos(), 2, false);
  }
}

// A Ctrl+C typed while a copy works (as the machine's long-work hook finds
// it) stops the copy between two pieces, as a failure does: the target is
// deleted and the break is taken.
TEST_F(CopyFile, ACtrlCTypedWhileItCopiesStopsItAndDeletesTheTarget) {
  const std::string source = pattern_bytes(12000);
  machine().write_file('A', "SRC.BIN", source);
  int looks = 0;
  platform::set_long_work_hook([&] { return ++looks == 2; }, 0);
  const std::int16_t status = winlib::copy_file("SRC.BIN", "DST.BIN");
  platform::set_long_work_hook({});
  EXPECT_EQ(status, EINTR);
  EXPECT_EQ(winlib::io_error(), EINTR);
  EXPECT_EQ(looks, 2) << "stopped at the look that found the Ctrl+C";
  EXPECT_FALSE(fs::exists(machine().dir('A') / "DST.BIN"));
  EXPECT_EQ(machine().read_file('A', "SRC.BIN"), source);
  EXPECT_FALSE(platform::take_break()) << "the copy took the break";
}

// A copy of a large file (a sparse one of 64 GiB, copied to the NUL device)
// ends within a second of SIGTERM, with its status.
TEST_F(CopyFile, ALongCopyEndsWithinASecondOfSigterm) {
  const fs::path big = machine().dir('A') / "BIG.BIN";
  std::ofstream(big).flush();
  fs::resize_file(big, std::uintmax_t{64} << 30);
  const auto [run, took] = testing_support::run_terminated_at_work([&] {
    platform::install_ending_handlers();
    testing_support::say_ready();
    std::printf("copy %d\n", winlib::copy_file("BIG.BIN", "NUL"));
    std::fflush(stdout);
    std::_Exit(0);
  });
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.output;
  EXPECT_LT(took, std::chrono::seconds(1));
}

TEST_F(CopyFile, AReadOnlySourceIsCopied) {
  const std::string source = pattern_bytes(4500);
  machine().write_file('A', "RO.BIN", source);
  fs::permissions(machine().dir('A') / "RO.BIN", fs::perms::owner_read);
  ASSERT_EQ(winlib::copy_file("RO.BIN", "C:\\COPY.BIN"), 0);
  EXPECT_EQ(machine().read_file('C', "COPY.BIN"), source);
  // And from a read-only medium.
  machine().write_file('C', "CD.BIN", source);
  platform::dos_testing::set_read_only_medium(platform::dos(), 2, true);
  EXPECT_EQ(winlib::copy_file("C:\\CD.BIN", "FROMCD.BIN"), 0);
  platform::dos_testing::set_read_only_medium(platform::dos(), 2, false);
  EXPECT_EQ(machine().read_file('A', "FROMCD.BIN"), source);
}

TEST_F(CopyFile, MakeFileTwice) {
  EXPECT_EQ(winlib::make_file("NEW.DAT"), 1);
  EXPECT_TRUE(fs::exists(machine().dir('A') / "NEW.DAT"));
  EXPECT_EQ(fs::file_size(machine().dir('A') / "NEW.DAT"), 0u);
  EXPECT_EQ(winlib::make_file("NEW.DAT"), 0);
  EXPECT_EQ(winlib::make_file("new.dat"), 0) << "names are found without regard to case";
  // A file that cannot be created still answers that it did not exist.
  EXPECT_EQ(winlib::make_file("NODIR\\NEW.DAT"), 1);
  EXPECT_FALSE(fs::exists(machine().dir('A') / "NODIR"));
}

class ListFiles : public StartedLibrary {
 protected:
  using Table = std::array<char[winlib::file_name_size], 8>;
  void SetUp() override {
    StartedLibrary::SetUp();
    for (const char* name : {"E.TXT", "B.TXT", "D.TXT", "A.TXT", "C.TXT"}) {
      machine().write_file('C', std::string("DOCS/") + name, name);
    }
    machine().write_file('C', "DOCS/.hidden.txt", "");
    machine().write_file('C', "DOCS/locked.txt", "");
    fs::permissions(machine().dir('C') / "DOCS/locked.txt", fs::perms::owner_read);
    machine().write_file('C', "DOCS/longfilename.txt", "");
    fs::create_directories(machine().dir('C') / "DOCS/SUB.TXT");
    for (auto& entry : table_) std::strcpy(entry, "untouched");
  }
  std::string entry(std::size_t i) const { return table_[i]; }
  Table table_{};
};

TEST_F(ListFiles, FillsCountEntriesInDirectoryOrder) {
  EXPECT_EQ(winlib::list_files(table_.data(), 3, "C:\\DOCS\\?.TXT"), 0);
  EXPECT_EQ(entry(0), "A.TXT");
  EXPECT_EQ(entry(1), "B.TXT");
  EXPECT_EQ(entry(2), "C.TXT");
  EXPECT_EQ(entry(3), "untouched");
}

TEST_F(ListFiles, ReadOnlyFilesAndShortNamesInHiddenFilesAndDirectoriesOut) {
  EXPECT_EQ(winlib::list_files(table_.data(), 8, "C:\\DOCS\\*.*"), 0);
  const char* expected[] = {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT", "LOCKED.TXT",
                            "LONGFI~1.TXT", "untouched"};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(entry(i), expected[i]) << "entry " << i;
}

TEST_F(ListFiles, NoMatchLeavesTheTableAlone) {
  for (const char* pattern : {"C:\\DOCS\\*.DOC", "C:\\NODIR\\*.*", "Q:\\*.*", ""}) {
    SCOPED_TRACE(pattern);
    EXPECT_EQ(winlib::list_files(table_.data(), 3, pattern), 1);
    for (std::size_t i = 0; i < table_.size(); ++i) EXPECT_EQ(entry(i), "untouched") << i;
  }
}

TEST_F(ListFiles, CountZeroStillFillsTheFirstEntry) {
  for (std::int16_t count : {0, -5}) {
    SCOPED_TRACE(count);
    EXPECT_EQ(winlib::list_files(table_.data(), count, "C:\\DOCS\\*.TXT"), 0);
    EXPECT_EQ(entry(0), "A.TXT");
    EXPECT_EQ(entry(1), "untouched");
  }
}

}  // namespace
