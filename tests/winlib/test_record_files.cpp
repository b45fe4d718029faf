// Page record files and copy_file_block: records at n x 4880, the library's
// statuses for missing, read-only, short and directory files, and nothing
// created or written past the record.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/winlib/library_fixture.h"
#include "winlib/files_and_devices.h"
#include "winlib/library_state.h"

namespace {

namespace fs = std::filesystem;
// Must equal the size of the library's page, because the tests compare whole pages with strings of
// this length.
constexpr std::size_t record = 4880;

// Call it only while the library is started, as the page belongs to the library's state.
winlib::PrintPage& page() { return *winlib::library().print_page; }

// A page whose every byte tells its place, so that a record read or
// written at the wrong offset or cut short shows.
std::string pattern_page(char salt) {
  std::string p(record, ' ');
  // Values run from '!' (33) to 'z' (122), so no byte looks like a zero-filled gap. With salt 1
  // the first bytes are 34 and 41. The pattern repeats after 90 bytes, and 4880 is no multiple of
  // 90, so a shift by one record shows. Salts less than 90 apart differ at every byte.
  for (std::size_t i = 0; i < record; ++i) p[i] = static_cast<char>('!' + (i * 7 + salt) % 90);
  return p;
}

// Copies without a bounds check, so bytes must not be longer than the page.
void set_page(const std::string& bytes) { std::copy(bytes.begin(), bytes.end(), page().begin()); }
std::string page_bytes() { return std::string(page().begin(), page().end()); }

// Counts through Linux's /proc. The descriptor the directory iterator opens for itself is included
// in every call, so only a comparison of two results means anything.
int open_descriptors() {
  int n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    (void)e;
    ++n;
  }
  return n;
}

class RecordFiles : public winlib_test::StartedLibrary {};

TEST_F(RecordFiles, RecordTwoOfAnEmptyFileMakesItThreeRecordsLongAndReadsBack) {
  // The file has to exist first, even if empty, because writing a record does not create it.
  machine().write_file('A', "pages.dat", "");
  set_page(pattern_page(1));
  ASSERT_EQ(winlib::write_page_record(2, "A:\\PAGES.DAT"), 0);
  const std::string file = machine().read_file('A', "pages.dat");
  // Three records of 4880 bytes; the two skipped ones must read as zeros.
  ASSERT_EQ(file.size(), 14640u);
  EXPECT_EQ(file.substr(0, 2 * record), std::string(2 * record, '\0'));
  EXPECT_EQ(file.substr(2 * record), pattern_page(1));

  // A different pattern goes into the page first, so that the match below can come only from the
  // file.
  set_page(pattern_page(2));
  EXPECT_EQ(winlib::read_page_record(2, "A:\\PAGES.DAT"), 0);
  EXPECT_EQ(page_bytes(), pattern_page(1));
  EXPECT_EQ(winlib::io_error(), 0);
}

TEST_F(RecordFiles, WritingARecordInTheMiddleChangesOnlyThatRecord) {
  // The neighbours carry salts of their own, so a write that starts early, runs over or cuts the
  // file shows in them.
  machine().write_file('A', "pages.dat", pattern_page(3) + pattern_page(4) + pattern_page(5));
  set_page(pattern_page(9));
  ASSERT_EQ(winlib::write_page_record(1, "A:\\PAGES.DAT"), 0);
  EXPECT_EQ(machine().read_file('A', "pages.dat"),
            pattern_page(3) + pattern_page(9) + pattern_page(5));
}

TEST_F(RecordFiles, RecordPastTheEndGivesMinusOneAndLeavesThePage) {
  machine().write_file('A', "pages.dat", pattern_page(3) + pattern_page(4) + pattern_page(5));
  set_page(pattern_page(8));
  // Records 0 to 2 fill the file, so record 3 starts exactly at its end and not one byte can be
  // read. A short read gives -1, apart from the positive error numbers.
  EXPECT_EQ(winlib::read_page_record(3, "A:\\PAGES.DAT"), -1);
  EXPECT_EQ(winlib::io_error(), -1);
  EXPECT_EQ(page_bytes(), pattern_page(8));
}

TEST_F(RecordFiles, RecordCutShortFillsWhatWasThereAndKeepsTheRest) {
  // Record 1 has only 100 of its 4880 bytes. They do land in the page although the result is -1,
  // so a caller cannot count on the old page after a short read.
  machine().write_file('A', "pages.dat", pattern_page(3) + pattern_page(4).substr(0, 100));
  set_page(pattern_page(8));
  EXPECT_EQ(winlib::read_page_record(1, "A:\\PAGES.DAT"), -1);
  EXPECT_EQ(page_bytes(), pattern_page(4).substr(0, 100) + pattern_page(8).substr(100));
}

struct FailureRow {
  const char* name;
  const char* path;     // DOS path of the record file
  int status;           // expected result and io_error
  std::int16_t record;  // record number used
};
void PrintTo(const FailureRow& row, std::ostream* os) { *os << row.name; }

class RecordFileFailures : public RecordFiles, public ::testing::WithParamInterface<FailureRow> {
 protected:
  void SetUp() override {
    RecordFiles::SetUp();
    machine().write_file('A', "pages.dat", pattern_page(3));
    machine().write_file('A', "locked.dat", pattern_page(3));
    // Replaces the whole mode, leaving the owner read access and nobody write access.
    fs::permissions(machine().dir('A') / "locked.dat", fs::perms::owner_read);
    fs::create_directory(machine().dir('A') / "folder");
  }
};

// Both routines fail alike: the status is the error number, nothing is
// created, no file changes and none stays open.
TEST_P(RecordFileFailures, FailWithTheErrorNumberAndTouchNothing) {
  const FailureRow& row = GetParam();
  set_page(pattern_page(6));
  // The baseline is taken after the files are set up, so a difference later means a descriptor
  // left open by the routine.
  const int fds = open_descriptors();
  for (const bool writing : {false, true}) {
    SCOPED_TRACE(writing ? "write_page_record" : "read_page_record");
    // Both directions use the same row and must agree, so the read-only row expects EACCES from
    // reading as well: a record file needs write access even to be read.
    const std::int16_t r = writing ? winlib::write_page_record(row.record, row.path)
                                   : winlib::read_page_record(row.record, row.path);
    EXPECT_EQ(r, row.status);
    EXPECT_EQ(winlib::io_error(), row.status);
    EXPECT_EQ(page_bytes(), pattern_page(6));
    EXPECT_EQ(open_descriptors(), fds);
  }
  // Checked after the write pass too, which is the one that might have created it.
  EXPECT_FALSE(fs::exists(machine().dir('A') / "missing.dat"));
  EXPECT_EQ(machine().read_file('A', "pages.dat"), pattern_page(3));
  EXPECT_EQ(machine().read_file('A', "locked.dat"), pattern_page(3));
}

// A negative number and a null path are refused with EINVAL. The negative row names a good file,
// so the number alone is at fault there.
INSTANTIATE_TEST_SUITE_P(
    Rows, RecordFileFailures,
    ::testing::Values(FailureRow{"missing file", "A:\\MISSING.DAT", ENOENT, 0},
                      FailureRow{"read-only file", "A:\\LOCKED.DAT", EACCES, 0},
                      FailureRow{"directory", "A:\\FOLDER", EISDIR, 0},
                      FailureRow{"negative record number", "A:\\PAGES.DAT", EINVAL, -1},
                      FailureRow{"no path", nullptr, EINVAL, 0}));

TEST_F(RecordFiles, StoppedLibraryHasNoPageToTransfer) {
  machine().write_file('A', "pages.dat", pattern_page(3));
  winlib::end_window();
  // The file and record 0 are both in order; the stopped library is the only reason for EINVAL.
  EXPECT_EQ(winlib::read_page_record(0, "A:\\PAGES.DAT"), EINVAL);
  EXPECT_EQ(winlib::write_page_record(0, "A:\\PAGES.DAT"), EINVAL);
  EXPECT_EQ(machine().read_file('A', "pages.dat"), pattern_page(3));
  std::array<char, 4> drive{};
  ASSERT_EQ(winlib::init_window(3, 3, 2, drive.data(), 1), 0);  // for TearDown
}

TEST_F(RecordFiles, CopyInsideOneFile) {
  machine().write_file('A', "data.bin", "0123456789abcdef");
  std::array<char, 4> buffer{};
  // Offsets 2 to 5 hold "2345", which replace "abcd" at offsets 10 to 13; the length stays 16.
  EXPECT_EQ(winlib::copy_file_block(buffer.data(), "A:\\DATA.BIN", 2, "A:\\DATA.BIN", 10, 4), 0);
  EXPECT_EQ(machine().read_file('A', "data.bin"), "01234567892345ef");
  // A target offset past the end extends the file (the gap reads as zeros).
  EXPECT_EQ(winlib::copy_file_block(buffer.data(), "A:\\DATA.BIN", 0, "A:\\DATA.BIN", 18, 2), 0);
  // The file was 16 bytes long, so writing at 18 leaves zeros at 16 and 17 and ends at 20. The
  // literal is split because "\001" would be read as one octal escape, and the length is given
  // because the text contains NULs.
  EXPECT_EQ(machine().read_file('A', "data.bin"), std::string("01234567892345ef\0\0" "01", 20));
}

TEST_F(RecordFiles, CopyBetweenFilesOnTwoDrives) {
  machine().write_file('A', "from.bin", "abcdefgh");
  machine().write_file('C', "to.bin", "........");
  std::array<char, 8> buffer{};
  // Offsets 4 to 6 hold "efg". The buffer may be larger than the count; only three bytes of the
  // target change.
  EXPECT_EQ(winlib::copy_file_block(buffer.data(), "A:\\FROM.BIN", 4, "C:\\TO.BIN", 1, 3), 0);
  EXPECT_EQ(machine().read_file('C', "to.bin"), ".efg....");
  EXPECT_EQ(machine().read_file('A', "from.bin"), "abcdefgh");
}

// One failing copy; the status is expected both as the result and in io_error.
struct CopyRow {
  const char* name;
  const char* source;
  std::int32_t source_offset;
  const char* target;
  std::int32_t target_offset;
  std::uint16_t count;
  int status;
};
void PrintTo(const CopyRow& row, std::ostream* os) { *os << row.name; }

class CopyFailures : public RecordFiles, public ::testing::WithParamInterface<CopyRow> {};

TEST_P(CopyFailures, FailWithTheStatusWriteNothingAndCloseBoth) {
  const CopyRow& row = GetParam();
  machine().write_file('A', "from.bin", "abcdefgh");
  machine().write_file('A', "to.bin", "........");
  machine().write_file('A', "locked.bin", "........");
  fs::permissions(machine().dir('A') / "locked.bin", fs::perms::owner_read);
  // The buffer has to hold the largest count in the rows, which is 8.
  std::array<char, 16> buffer{};
  const int fds = open_descriptors();
  EXPECT_EQ(winlib::copy_file_block(buffer.data(), row.source, row.source_offset, row.target,
                                    row.target_offset, row.count),
            row.status);
  EXPECT_EQ(winlib::io_error(), row.status);
  EXPECT_EQ(open_descriptors(), fds);
  // In the row whose source ends first, four of the eight bytes could be read, yet none may reach
  // the target: a short source must be noticed before writing.
  EXPECT_EQ(machine().read_file('A', "to.bin"), "........");
  EXPECT_EQ(machine().read_file('A', "locked.bin"), "........");
  EXPECT_FALSE(fs::exists(machine().dir('A') / "new.bin"));
}

// The first two rows run out of source bytes and give -1: from offset 4 of an 8-byte file only
// four of eight remain. The others give error numbers, and a read-only source is refused like a
// read-only target, so both files need write access.
INSTANTIATE_TEST_SUITE_P(
    Rows, CopyFailures,
    ::testing::Values(
        CopyRow{"source ends first", "A:\\FROM.BIN", 4, "A:\\TO.BIN", 0, 8, -1},
        CopyRow{"source past its end", "A:\\FROM.BIN", 100, "A:\\TO.BIN", 0, 1, -1},
        CopyRow{"missing source", "A:\\NONE.BIN", 0, "A:\\TO.BIN", 0, 1, ENOENT},
        CopyRow{"missing target is not created", "A:\\FROM.BIN", 0, "A:\\NEW.BIN", 0, 1, ENOENT},
        CopyRow{"read-only target", "A:\\FROM.BIN", 0, "A:\\LOCKED.BIN", 0, 1, EACCES},
        CopyRow{"read-only source", "A:\\LOCKED.BIN", 0, "A:\\TO.BIN", 0, 1, EACCES},
        CopyRow{"negative source offset", "A:\\FROM.BIN", -1, "A:\\TO.BIN", 0, 1, EINVAL},
        CopyRow{"negative target offset", "A:\\FROM.BIN", 0, "A:\\TO.BIN", -5, 1, EINVAL}));

}  // namespace
