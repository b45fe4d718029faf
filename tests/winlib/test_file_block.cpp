// Block transfers on existing files and the I/O error rule.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

#include "platform/dos/dos_testing.h"
#include "tests/support/headless_machine.h"
#include "tests/winlib/library_fixture.h"
#include "winlib/library_file.h"
#include "winlib/library_state.h"
#include "winlib/window_manager.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HeadlessMachine;

class FileBlock : public ::testing::Test {
 protected:
  void SetUp() override { winlib_test::reset_library_state(); }
  HeadlessMachine m;
};

std::string digits(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('0' + i % 10));
  return s;
}

TEST_F(FileBlock, ReadMeetingTheEndKeepsWhatWasThereAndGivesMinusOne) {
  m.write_file('A', "install.sys", digits(100));
  std::array<char, 256> buffer;
  buffer.fill('#');
  EXPECT_EQ(winlib::read_file_block(buffer.data(), "A:\\INSTALL.SYS", 256, 0), -1);
  EXPECT_EQ(winlib::io_error(), -1);
  EXPECT_EQ(std::string(buffer.data(), 100), digits(100));
  EXPECT_EQ(std::string(buffer.data() + 100, 156), std::string(156, '#'));
}

struct ReadRow {
  const char* name;
  std::size_t file_size;
  std::uint16_t size;
  std::int32_t offset;
  std::int16_t status;
  std::size_t bytes_read;  // bytes of the file that land in the buffer
};

// Failure messages name the row.
void PrintTo(const ReadRow& row, std::ostream* os) { *os << row.name; }

class FileBlockRead : public FileBlock, public ::testing::WithParamInterface<ReadRow> {};

TEST_P(FileBlockRead, ReadsOneBlock) {
  const ReadRow& row = GetParam();
  const std::string content = digits(row.file_size);
  m.write_file('A', "data.bin", content);
  std::array<char, 600> buffer;
  buffer.fill('#');
  EXPECT_EQ(winlib::read_file_block(buffer.data(), "data.bin", row.size, row.offset), row.status)
      << row.name;
  EXPECT_EQ(winlib::io_error(), row.status) << row.name;
  const std::string got(buffer.data(), row.bytes_read);
  const std::string expected =
      row.bytes_read == 0 ? ""
                          : content.substr(static_cast<std::size_t>(row.offset), row.bytes_read);
  EXPECT_EQ(got, expected) << row.name;
  EXPECT_EQ(std::string(buffer.data() + row.bytes_read, buffer.size() - row.bytes_read),
            std::string(buffer.size() - row.bytes_read, '#'))
      << row.name;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FileBlockRead,
    ::testing::Values(ReadRow{"whole file", 300, 300, 0, 0, 300},
                      ReadRow{"middle block", 300, 100, 150, 0, 100},
                      ReadRow{"block ending at the end", 300, 100, 200, 0, 100},
                      ReadRow{"block running past the end", 300, 256, 256, -1, 44},
                      ReadRow{"block after the end", 300, 10, 300, -1, 0},
                      ReadRow{"block far past the end", 300, 10, 70000, -1, 0},
                      ReadRow{"empty block", 300, 0, 10, 0, 0}),
    [](const auto& p) { return "row" + std::to_string(p.index); });

TEST_F(FileBlock, WriteReplacesBytesInPlaceAndExtendsTheFile) {
  m.write_file('A', "page.dat", "abcdefgh");
  EXPECT_EQ(winlib::write_file_block("XY", "A:\\page.dat", 2, 3), 0);
  EXPECT_EQ(m.read_file('A', "page.dat"), "abcXYfgh");
  EXPECT_EQ(winlib::write_file_block("end", "A:\\page.dat", 3, 10), 0);
  EXPECT_EQ(m.read_file('A', "page.dat"), std::string("abcXYfgh\0\0end", 13));
  EXPECT_EQ(winlib::io_error(), 0);
}

// A missing file fails both transfers; a read-only one fails the write, which
// opens for update, and is read as any other file.
struct OpenRow {
  const char* name;
  bool write;
  bool exists;
  bool read_only;
  std::int16_t status;
};

void PrintTo(const OpenRow& row, std::ostream* os) { *os << row.name; }

class FileBlockOpen : public FileBlock, public ::testing::WithParamInterface<OpenRow> {};

TEST_P(FileBlockOpen, FailsWithTheErrorNumber) {
  const OpenRow& row = GetParam();
  if (row.exists) m.write_file('A', "file.dat", "0123456789");
  if (row.read_only) {
    fs::permissions(m.dir('A') / "file.dat", fs::perms::owner_read | fs::perms::group_read |
                                                 fs::perms::others_read);
  }
  std::array<char, 4> buffer{'w', 'x', 'y', 'z'};
  const std::int16_t status = row.write
                                  ? winlib::write_file_block(buffer.data(), "file.dat", 4, 0)
                                  : winlib::read_file_block(buffer.data(), "file.dat", 4, 0);
  EXPECT_EQ(status, row.status) << row.name;
  EXPECT_EQ(winlib::io_error(), row.status) << row.name;
  EXPECT_EQ(std::string(buffer.data(), 4), "wxyz") << row.name;
  if (row.exists) {
    EXPECT_EQ(m.read_file('A', "file.dat"), "0123456789") << row.name;
  } else {
    EXPECT_FALSE(fs::exists(m.dir('A') / "file.dat")) << row.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FileBlockOpen,
    ::testing::Values(OpenRow{"read of a missing file", false, false, false, ENOENT},
                      OpenRow{"write to a missing file", true, false, false, ENOENT},
                      OpenRow{"write to a read-only file", true, true, true, EACCES}),
    [](const auto& p) { return "row" + std::to_string(p.index); });

TEST_F(FileBlock, ReadsAReadOnlyFile) {
  m.write_file('A', "file.dat", "0123456789");
  fs::permissions(m.dir('A') / "file.dat", fs::perms::owner_read);
  std::array<char, 4> buffer{};
  EXPECT_EQ(winlib::read_file_block(buffer.data(), "file.dat", 4, 6), 0);
  EXPECT_EQ(std::string(buffer.data(), 4), "6789");
}

// On a write-protected disk the reads of the script reader and the screen
// files work, and a write is the write-protect error.
TEST_F(FileBlock, AWriteProtectedDiskReadsAndRefusesWrites) {
  m.write_file('A', "data.txt", "data");
  m.write_file('A', "ro.txt", "keep");
  fs::permissions(m.dir('A') / "ro.txt", fs::perms::owner_read);
  platform::dos_testing::set_read_only_medium(platform::dos(), 0, true);
  std::array<char, 4> block{};
  EXPECT_EQ(winlib::read_file_block(block.data(), "DATA.TXT", 4, 0), 0);
  EXPECT_EQ(std::string(block.data(), 4), "data");
  EXPECT_EQ(winlib::read_file_block(block.data(), "RO.TXT", 4, 0), 0);
  EXPECT_EQ(winlib::write_file_block(block.data(), "DATA.TXT", 4, 0), EROFS);
  EXPECT_EQ(m.read_file('A', "data.txt"), "data");
}

TEST_F(FileBlock, NegativeOffsetFailsToPosition) {
  m.write_file('A', "file.dat", "0123456789");
  std::array<char, 4> buffer{};
  EXPECT_EQ(winlib::read_file_block(buffer.data(), "file.dat", 4, -1), EINVAL);
  EXPECT_EQ(winlib::write_file_block(buffer.data(), "file.dat", 4, -4056), EINVAL);
  EXPECT_EQ(m.read_file('A', "file.dat"), "0123456789");
}

TEST_F(FileBlock, WriteThatCannotReachTheDiskFails) {
  // A full disk: the file is there, but no byte more fits.
  m.write_file('A', "full.dat", "");
  platform::dos_testing::set_write_room(platform::dos(), 0, 0);
  std::array<char, 100> buffer{};
  EXPECT_EQ(winlib::write_file_block(buffer.data(), "full.dat", 100, 0), ENOSPC);
  EXPECT_EQ(winlib::io_error(), ENOSPC);
}

// The rule's order of precedence: end of file, then an error already
// recorded, then errno, and never 0 after a failure.
struct RuleRow {
  const char* name;
  std::int16_t io_error_before;
  int errno_value;
  bool at_end;
  std::int16_t result;
  std::int16_t io_error_after;
};

void PrintTo(const RuleRow& row, std::ostream* os) { *os << row.name; }

class IoErrorRule : public FileBlock, public ::testing::WithParamInterface<RuleRow> {};

TEST_P(IoErrorRule, SetsIoError) {
  const RuleRow& row = GetParam();
  m.write_file('A', "rule.dat", "abc");
  winlib::LibraryFile file("rule.dat", "r+b");
  ASSERT_TRUE(file);
  if (row.at_end) {
    std::array<char, 8> buffer{};
    ASSERT_FALSE(file.read(buffer.data(), buffer.size()));
  }
  winlib::library().io_error = row.io_error_before;
  errno = row.errno_value;
  EXPECT_EQ(winlib::note_io_error(file.get()), row.result) << row.name;
  EXPECT_EQ(winlib::io_error(), row.io_error_after) << row.name;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, IoErrorRule,
    ::testing::Values(RuleRow{"errno taken", 0, ENOSPC, false, 0, ENOSPC},
                      RuleRow{"no errno still fails", 0, 0, false, 0, EIO},
                      RuleRow{"earlier code kept", 2, ENOSPC, false, 0, 2},
                      RuleRow{"end of file wins", 0, ENOSPC, true, 1, -1},
                      RuleRow{"end of file over an earlier code", 2, 0, true, 1, -1}),
    [](const auto& p) { return "row" + std::to_string(p.index); });

TEST_F(FileBlock, RuleWithoutAFileTakesOnlyTheErrorNumber) {
  winlib::library().io_error = 0;
  errno = EACCES;
  EXPECT_EQ(winlib::note_io_error(nullptr), 0);
  EXPECT_EQ(winlib::io_error(), EACCES);
}

TEST_F(FileBlock, ClearPrintPageBlanksTextAndEndsWithNul) {
  char drive[2] = "";
  ASSERT_EQ(winlib::init_window(0, 1, 0, drive, 1), 0);
  auto& page = *winlib::library().print_page;
  page.fill('x');
  EXPECT_EQ(winlib::clear_print_page(), 0);
  EXPECT_EQ(std::string(page.data(), 4800), std::string(4800, ' '));
  EXPECT_EQ(page[4800], '\0');
  EXPECT_EQ(std::string(page.data() + 4801, 79), std::string(79, 'x'));
  winlib::end_window();
}

}  // namespace
