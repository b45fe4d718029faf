// The interpreter's DOS commands over small temporary drives: for each row
// the command lines run in turn, then what is on the disks, what the screen
// shows and the result of the last line.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/command_cases.h"

namespace {

using testing_support::c_write_protected;
using testing_support::Case;
using testing_support::half_a_kilobyte_free_on_c;
using testing_support::no_room_on_c;
using testing_support::write_room_on_c;
using testing_support::HeadlessMachine;
using testing_support::run_cases;
using testing_support::screen_text;
using testing_support::with;

const std::vector<std::string> prog = {"A:PROG\\", "A:PROG\\A.TXT=aaa", "A:PROG\\B.DAT=bb",
                                       "C:DEMO\\"};

TEST(CopyCommand, CopiesFilesPatternsAndDirectories) {
  run_cases({
      {"one file into a directory", prog, {"COPY A:\\PROG\\A.TXT C:\\DEMO"}, 0,
       with(prog, {"C:DEMO\\A.TXT=aaa"}), "        1 File(s) copied"},
      {"every file, target with a final backslash; names as typed", prog,
       {"copy a:\\prog\\*.* c:\\demo\\"}, 0, with(prog, {"C:DEMO\\A.TXT=aaa", "C:DEMO\\B.DAT=bb"}),
       "a:\\prog\\A.TXT\na:\\prog\\B.DAT\n        2 File(s) copied"},
      {"a pattern picks its files", prog, {"COPY A:\\PROG\\*.DAT C:\\DEMO"}, 0,
       with(prog, {"C:DEMO\\B.DAT=bb"}), "A:\\PROG\\B.DAT\n        1 File(s) copied"},
      {"a directory as source stands for its files", prog, {"COPY A:\\PROG C:\\DEMO"}, 0,
       with(prog, {"C:DEMO\\A.TXT=aaa", "C:DEMO\\B.DAT=bb"}),
       "A:\\PROG\\A.TXT\nA:\\PROG\\B.DAT\n        2 File(s) copied"},
      {"to a new file name", prog, {"COPY A:\\PROG\\A.TXT C:\\DEMO\\NEW.TXT"}, 0,
       with(prog, {"C:DEMO\\NEW.TXT=aaa"}), "        1 File(s) copied"},
      {"names made by a target pattern", prog, {"COPY A:\\PROG\\*.* C:\\DEMO\\*.BAK"}, 0,
       with(prog, {"C:DEMO\\A.BAK=aaa", "C:DEMO\\B.BAK=bb"}),
       "A:\\PROG\\A.TXT\nA:\\PROG\\B.DAT\n        2 File(s) copied"},
      {"no target: the current directory", prog, {"CD \\DEMO", "COPY A:\\PROG\\A.TXT"}, 0,
       with(prog, {"C:DEMO\\A.TXT=aaa"}), "        1 File(s) copied"},
      {"an existing target is overwritten", with(prog, {"C:DEMO\\A.TXT=old and longer"}),
       {"COPY A:\\PROG\\A.TXT C:\\DEMO"}, 0, with(prog, {"C:DEMO\\A.TXT=aaa"}),
       "        1 File(s) copied"},
      {"a source found in another case", {"A:prog\\", "A:prog\\read.me=r", "C:DEMO\\"},
       {"COPY A:\\PROG\\READ.ME C:\\DEMO"}, 0,
       {"A:prog\\", "A:prog\\read.me=r", "C:DEMO\\", "C:DEMO\\READ.ME=r"}, "        1 File(s) copied"},
      // A join is a text copy unless /B says otherwise: a Ctrl+Z ends it.
      {"two files joined with +", prog, {"COPY A:\\PROG\\A.TXT+A:\\PROG\\B.DAT C:\\DEMO\\AB"}, 0,
       with(prog, {"C:DEMO\\AB=aaabb\x1A"}), "A:\\PROG\\A.TXT\nA:\\PROG\\B.DAT\n        1 File(s) copied"},
      {"blanks around the +", prog, {"COPY /B A:\\PROG\\A.TXT + A:\\PROG\\B.DAT C:\\DEMO\\AB"}, 0,
       with(prog, {"C:DEMO\\AB=aaabb"}), "A:\\PROG\\A.TXT\nA:\\PROG\\B.DAT\n        1 File(s) copied"},
      {"a pattern into one file joins them", prog, {"COPY A:\\PROG\\*.* C:\\DEMO\\ALL /B"}, 0,
       with(prog, {"C:DEMO\\ALL=aaabb"}), "A:\\PROG\\A.TXT\nA:\\PROG\\B.DAT\n        1 File(s) copied"},
      {"no target after +: appended to the first", with(prog, {"C:DEMO\\LOG=1"}),
       {"COPY C:\\DEMO\\LOG+A:\\PROG\\B.DAT"}, 0, with(prog, {"C:DEMO\\LOG=1bb\x1A"}),
       "C:\\DEMO\\LOG\nA:\\PROG\\B.DAT\n        1 File(s) copied"},
      {"a quoted name with a blank", {"A:MY DOCS\\", "A:MY DOCS\\N.TXT=n", "C:DEMO\\"},
       {"COPY \"A:\\MY DOCS\\N.TXT\" C:\\DEMO"}, 0,
       {"A:MY DOCS\\", "A:MY DOCS\\N.TXT=n", "C:DEMO\\", "C:DEMO\\N.TXT=n"}, "        1 File(s) copied"},
      {"switches that change nothing here", prog, {"COPY /B A:\\PROG\\A.TXT C:\\DEMO /V /Y /b"}, 0,
       with(prog, {"C:DEMO\\A.TXT=aaa"}), "        1 File(s) copied"},
      {"switches written together", prog, {"COPY A:\\PROG\\A.TXT C:\\DEMO /b/V/y"}, 0,
       with(prog, {"C:DEMO\\A.TXT=aaa"}), "        1 File(s) copied"},
  });
}

// A copied file keeps the date and time of its source; a joined one is new.
TEST(CopyCommand, KeepsTheSourcesDateAndTime) {
  HeadlessMachine m({'A', 'C'}, 'C');
  testing_support::lay_out(m, prog);
  const auto old_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  for (const char* name : {"A.TXT", "B.DAT"})
    std::filesystem::last_write_time(m.dir('A') / "PROG" / name, old_time);
  ASSERT_EQ(platform::run_command("COPY A:\\PROG\\A.TXT C:\\DEMO"), 0);
  ASSERT_EQ(platform::run_command("XCOPY A:\\PROG\\B.DAT C:\\X\\"), 0);
  ASSERT_EQ(platform::run_command("COPY A:\\PROG\\A.TXT+A:\\PROG\\B.DAT C:\\AB"), 0);
  EXPECT_EQ(std::filesystem::last_write_time(m.dir('C') / "DEMO" / "A.TXT"), old_time);
  EXPECT_EQ(std::filesystem::last_write_time(m.dir('C') / "X" / "B.DAT"), old_time);
  EXPECT_GT(std::filesystem::last_write_time(m.dir('C') / "AB"), old_time);
}

TEST(CopyCommand, FailsWithDosMessagesAndLeavesNoCutFile) {
  const std::vector<std::string> three_of_200 = {"A:PROG\\P1.DAT=" + std::string(200, '1'),
                                                 "A:PROG\\P2.DAT=" + std::string(200, '2'),
                                                 "A:PROG\\P3.DAT=" + std::string(200, '3')};
  run_cases({
      {"a missing source", prog, {"COPY A:\\PROG\\NONE.TXT C:\\DEMO"}, 1, prog,
       "File not found\n        0 File(s) copied"},
      {"a pattern that matches nothing", prog, {"COPY A:\\PROG\\*.EXE C:\\DEMO"}, 1, prog,
       "File not found\n        0 File(s) copied"},
      {"a missing drive", prog, {"COPY Q:\\A.TXT C:\\DEMO"}, 1, prog,
       "File not found\n        0 File(s) copied"},
      {"a target directory that does not exist", prog, {"COPY A:\\PROG\\A.TXT C:\\NODIR\\"}, 1,
       prog, "Invalid directory\n        0 File(s) copied"},
      {"a target file in a directory that does not exist", prog,
       {"COPY A:\\PROG\\A.TXT C:\\NODIR\\A.TXT"}, 1, prog, "Invalid directory\n        0 File(s) copied"},
      {"a file onto itself", with(prog, {"C:DEMO\\A.TXT=x"}), {"COPY C:\\DEMO\\A.TXT C:\\DEMO"},
       1, with(prog, {"C:DEMO\\A.TXT=x"}), "File cannot be copied onto itself\n        0 File(s) copied"},
      {"a disk without room", prog, {"COPY A:\\PROG\\*.* C:\\DEMO"}, 1, prog,
       "A:\\PROG\\A.TXT\nInsufficient disk space\n        0 File(s) copied", "", {}, no_room_on_c},
      {"room for the small file only", with(prog, {"A:PROG\\Z.BIG=" + std::string(600, 'z')}),
       {"COPY A:\\PROG\\*.* C:\\DEMO"}, 1,
       with(prog, {"A:PROG\\Z.BIG=" + std::string(600, 'z'), "C:DEMO\\A.TXT=aaa",
                   "C:DEMO\\B.DAT=bb"}),
       "A:\\PROG\\A.TXT\nA:\\PROG\\B.DAT\nA:\\PROG\\Z.BIG\nInsufficient disk space\n        2 File(s) copied",
       "", {}, half_a_kilobyte_free_on_c},
      // The room of the first answer is counted down by the files copied;
      // the last file does not fit in what is left of it, and the drive,
      // asked again, has room.
      {"room asked again when the count of it runs out", with(prog, three_of_200),
       {"COPY A:\\PROG\\*.* C:\\DEMO"}, 0,
       with(with(prog, three_of_200),
            {"C:DEMO\\A.TXT=aaa", "C:DEMO\\B.DAT=bb", "C:DEMO\\P1.DAT=" + std::string(200, '1'),
             "C:DEMO\\P2.DAT=" + std::string(200, '2'), "C:DEMO\\P3.DAT=" + std::string(200, '3')}),
       "A:\\PROG\\A.TXT\nA:\\PROG\\B.DAT\nA:\\PROG\\P1.DAT\nA:\\PROG\\P2.DAT\nA:\\PROG\\P3.DAT\n"
       "        5 File(s) copied",
       "", {}, half_a_kilobyte_free_on_c},
      {"a disk that fills during the copy", prog, {"COPY A:\\PROG\\*.* C:\\DEMO"}, 1,
       with(prog, {"C:DEMO\\A.TXT=aaa"}),
       "A:\\PROG\\A.TXT\nA:\\PROG\\B.DAT\nInsufficient disk space\n        1 File(s) copied", "", {},
       write_room_on_c(4)},
      {"a write-protected disk", prog, {"COPY A:\\PROG\\A.TXT C:\\DEMO"}, 1, prog,
       "Write protect error\n        0 File(s) copied", "", {}, c_write_protected},
      {"a target name with nothing before its dot", prog,
       {"COPY A:\\PROG\\A.TXT C:\\DEMO\\.TXT"}, 1, prog, "File creation error\n        0 File(s) copied"},
      {"a read-only target", with(prog, {"C:DEMO\\A.TXT=keep"}), {"COPY A:\\PROG\\A.TXT C:\\DEMO"},
       1, with(prog, {"C:DEMO\\A.TXT=keep"}), "Access denied\n        0 File(s) copied", "",
       {"C:DEMO\\A.TXT"}},
      {"the target among the sources", with(prog, {"C:DEMO\\X=x"}),
       {"COPY A:\\PROG\\A.TXT+C:\\DEMO\\X C:\\DEMO\\X"}, 1, with(prog, {"C:DEMO\\X=x"}),
       "Content of destination lost before copy\n        0 File(s) copied"},
      {"a missing part of a join", prog, {"COPY A:\\PROG\\A.TXT+A:\\NONE C:\\DEMO\\AB"}, 1, prog,
       "File not found\n        0 File(s) copied"},
      {"an empty part of a join", prog, {"COPY A:\\PROG\\A.TXT++B C:\\DEMO"}, 1, prog,
       "Syntax error"},
      {"a switch it does not know", prog, {"COPY /X A:\\PROG\\A.TXT C:\\DEMO"}, 1, prog,
       "Invalid switch - /X"},
      {"no source", prog, {"COPY"}, 1, prog, "Required parameter missing"},
      {"three names", prog, {"COPY A:\\PROG\\A.TXT C:\\X C:\\Y"}, 1, prog, "Too many parameters"},
  });
}

// Root reads every file; the process gives up the capabilities that let it,
// so that a file without a read bit cannot be read here either.
bool give_up_reading_every_file() {
  if (geteuid() != 0) return true;
  __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &head, data) != 0) return false;
  for (const unsigned cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
    data[cap / 32].effective &= ~(1u << (cap % 32));
  return syscall(SYS_capset, &head, data) == 0;
}

// A source that cannot be read fails the copy before the target is opened:
// a target that was there keeps what it held, for a join, COPY and XCOPY.
[[noreturn]] void copy_from_an_unreadable_source() {
  std::string seen;
  {
    HeadlessMachine m({'A', 'C'}, 'C');
    testing_support::lay_out(m, {"A:PROG\\", "A:PROG\\A.TXT=new", "C:DEMO\\",
                                 "C:DEMO\\A.TXT=keep", "C:JOIN=keep"});
    std::filesystem::permissions(m.dir('A') / "PROG" / "A.TXT",
                                 std::filesystem::perms::owner_write);
    if (!give_up_reading_every_file()) {
      std::fprintf(stderr, "cannot give up reading every file\n");
      _exit(3);
    }
    for (const char* line : {"COPY C:\\DEMO\\A.TXT+A:\\PROG\\A.TXT C:\\JOIN",
                             "COPY A:\\PROG\\A.TXT C:\\DEMO",
                             "XCOPY A:\\PROG\\A.TXT C:\\DEMO\\"})
      seen += std::string(seen.empty() ? "results " : " ") +
              std::to_string(platform::run_command(line));
    seen += ", targets ";
    seen += m.read_file('C', "DEMO/A.TXT") + " " + m.read_file('C', "JOIN");
  }
  std::fprintf(stderr, "%s\n", seen.c_str());
  std::fflush(stderr);
  _exit(0);
}

TEST(CopyCommandDeathTest, AnUnreadableSourceLeavesTheTargetAsItWas) {
  EXPECT_EXIT(copy_from_an_unreadable_source(), ::testing::ExitedWithCode(0),
              "results 1 1 5, targets keep keep");
}

// A join opens every source before the target, but holds only a few of
// them open meanwhile: one of more files than the process may have open at
// once still joins them all.
[[noreturn]] void join_more_files_than_may_be_open() {
  HeadlessMachine m({'A', 'C'}, 'C');
  std::vector<std::string> layout = {"A:PARTS\\", "C:JOIN=keep"};
  for (int i = 0; i < 40; ++i) layout.push_back("A:PARTS\\P" + std::to_string(i) + ".TXT=p");
  testing_support::lay_out(m, layout);
  // Room for the descriptors open now and 24 more, not for 40 sources. (A
  // new descriptor takes the lowest free number, which must lie below the
  // limit.)
  const auto open_now = std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                      std::filesystem::directory_iterator());
  const rlimit few{static_cast<rlim_t>(open_now + 24), static_cast<rlim_t>(open_now + 24)};
  if (setrlimit(RLIMIT_NOFILE, &few) != 0) _exit(3);
  const int result = platform::run_command("COPY /B A:\\PARTS\\*.TXT C:\\JOIN");
  std::fprintf(stderr, "result %d, target %s\n", result, m.read_file('C', "JOIN").c_str());
  std::fflush(stderr);
  _exit(0);
}

TEST(CopyCommandDeathTest, AJoinOfMoreFilesThanMayBeOpenJoinsThemAll) {
  EXPECT_EXIT(join_more_files_than_may_be_open(), ::testing::ExitedWithCode(0),
              "result 0, target p{40}\n");
}

const std::vector<std::string> pkg = {
    "A:PKG\\",      "A:PKG\\SETUP.TXT=s",      "A:PKG\\SUB\\",     "A:PKG\\SUB\\B.DAT=b",
    "A:PKG\\SUB\\DEEP\\", "A:PKG\\SUB\\DEEP\\C.TXT=c", "A:PKG\\EMPTY\\",
};

TEST(XcopyCommand, CopiesTreesAndMakesTheTargetAsNeeded) {
  run_cases({
      {"one directory's files, its target made", pkg, {"XCOPY A:\\PKG C:\\DEST\\"}, 0,
       with(pkg, {"C:DEST\\", "C:DEST\\SETUP.TXT=s"}), "Reading source file(s)...\nA:\\PKG\\SETUP.TXT\n        1 File(s) copied"},
      {"/S: subdirectories with files", pkg, {"xcopy a:\\pkg C:\\PKG\\ /s"}, 0,
       with(pkg, {"C:PKG\\", "C:PKG\\SETUP.TXT=s", "C:PKG\\SUB\\", "C:PKG\\SUB\\B.DAT=b",
                  "C:PKG\\SUB\\DEEP\\", "C:PKG\\SUB\\DEEP\\C.TXT=c"}),
       "Reading source file(s)...\na:\\pkg\\SETUP.TXT\na:\\pkg\\SUB\\B.DAT\na:\\pkg\\SUB\\DEEP\\C.TXT\n        3 File(s) copied"},
      {"/S /E: the empty ones too", pkg, {"XCOPY A:\\PKG C:\\PKG\\ /S /E"}, 0,
       with(pkg, {"C:PKG\\", "C:PKG\\EMPTY\\", "C:PKG\\SETUP.TXT=s", "C:PKG\\SUB\\",
                  "C:PKG\\SUB\\B.DAT=b", "C:PKG\\SUB\\DEEP\\", "C:PKG\\SUB\\DEEP\\C.TXT=c"}),
       "Reading source file(s)...\nA:\\PKG\\SETUP.TXT\nA:\\PKG\\SUB\\B.DAT\nA:\\PKG\\SUB\\DEEP\\C.TXT\n        3 File(s) copied"},
      {"/S/E written together", pkg, {"XCOPY A:\\PKG C:\\PKG\\ /s/e"}, 0,
       with(pkg, {"C:PKG\\", "C:PKG\\EMPTY\\", "C:PKG\\SETUP.TXT=s", "C:PKG\\SUB\\",
                  "C:PKG\\SUB\\B.DAT=b", "C:PKG\\SUB\\DEEP\\", "C:PKG\\SUB\\DEEP\\C.TXT=c"}),
       "Reading source file(s)...\nA:\\PKG\\SETUP.TXT\nA:\\PKG\\SUB\\B.DAT\nA:\\PKG\\SUB\\DEEP\\C.TXT\n        3 File(s) copied"},
      {"a pattern through the tree, D for a directory", pkg, {"XCOPY A:\\PKG\\*.TXT C:\\T /S"}, 0,
       with(pkg, {"C:T\\", "C:T\\SETUP.TXT=s", "C:T\\SUB\\", "C:T\\SUB\\DEEP\\",
                  "C:T\\SUB\\DEEP\\C.TXT=c"}),
       "Does C:\\T specify a file name\nor directory name on the target\n(F = file, D = directory)?D\nReading source file(s)...\nA:\\PKG\\SETUP.TXT\nA:\\PKG\\SUB\\DEEP\\C.TXT\n        2 File(s) copied", "d"},
      {"a target several levels deep", pkg, {"XCOPY A:\\PKG\\SUB C:\\ONE\\TWO\\THREE"}, 0,
       with(pkg, {"C:ONE\\", "C:ONE\\TWO\\", "C:ONE\\TWO\\THREE\\", "C:ONE\\TWO\\THREE\\B.DAT=b"}),
       "Does C:\\ONE\\TWO\\THREE specify a file name\nor directory name on the target\n(F = file, D = directory)?D\nReading source file(s)...\nA:\\PKG\\SUB\\B.DAT\n        1 File(s) copied", "D"},
      {"one file to a file name: F", pkg, {"XCOPY A:\\PKG\\SETUP.TXT C:\\NEW\\S.TXT"}, 0,
       with(pkg, {"C:NEW\\", "C:NEW\\S.TXT=s"}),
       "Does C:\\NEW\\S.TXT specify a file name\nor directory name on the target\n(F = file, D = directory)?F\nReading source file(s)...\nA:\\PKG\\SETUP.TXT\n        1 File(s) copied", "xf"},
      {"into an existing directory", with(pkg, {"C:HAS\\", "C:HAS\\OLD=o"}),
       {"XCOPY A:\\PKG\\SETUP.TXT C:\\HAS"}, 0,
       with(pkg, {"C:HAS\\", "C:HAS\\OLD=o", "C:HAS\\SETUP.TXT=s"}),
       "Reading source file(s)...\nA:\\PKG\\SETUP.TXT\n        1 File(s) copied"},
  });
}

TEST(XcopyCommand, FailsWithANonZeroResult) {
  run_cases({
      {"nothing to copy", pkg, {"XCOPY A:\\PKG\\EMPTY C:\\T\\"}, 1, pkg,
       "Reading source file(s)...\nFile not found - A:\\PKG\\EMPTY\n        0 File(s) copied"},
      {"a missing file", pkg, {"XCOPY A:\\PKG\\NONE.TXT C:\\T.TXT"}, 1, pkg,
       "File not found - A:\\PKG\\NONE.TXT\n        0 File(s) copied"},
      {"a source directory that does not exist", pkg, {"XCOPY A:\\NONE\\*.* C:\\T\\"}, 4, pkg,
       "Invalid path\n        0 File(s) copied"},
      {"a full disk", pkg, {"XCOPY A:\\PKG C:\\PKG\\ /S"}, 4, with(pkg, {"C:PKG\\"}),
       "Reading source file(s)...\nA:\\PKG\\SETUP.TXT\nInsufficient disk space\n        0 File(s) copied", "", {}, no_room_on_c},
      {"a disk that fills during the copy", pkg, {"XCOPY A:\\PKG C:\\PKG\\ /S"}, 4,
       with(pkg, {"C:PKG\\", "C:PKG\\SETUP.TXT=s", "C:PKG\\SUB\\"}),
       "Reading source file(s)...\nA:\\PKG\\SETUP.TXT\nA:\\PKG\\SUB\\B.DAT\nInsufficient disk space\n        1 File(s) copied", "",
       {}, write_room_on_c(1)},
      {"a target below a file", with(pkg, {"C:FILE=f"}), {"XCOPY A:\\PKG C:\\FILE\\SUB\\"}, 4,
       with(pkg, {"C:FILE=f"}), "Reading source file(s)...\nUnable to create directory\n        0 File(s) copied"},
      {"a target inside the source", {"C:SRC\\", "C:SRC\\A=a"}, {"XCOPY C:\\SRC C:\\SRC\\IN\\ /S"},
       4, {"C:SRC\\", "C:SRC\\A=a"}, "Cannot perform a cyclic copy\n        0 File(s) copied"},
      {"a target inside the source under another name",
       {"C:Program Files\\", "C:Program Files\\A=a"},
       {"XCOPY C:\\PROGRA~1 \"C:\\Program Files\\IN\\\" /S"}, 4,
       {"C:Program Files\\", "C:Program Files\\A=a"},
       "Cannot perform a cyclic copy\n        0 File(s) copied"},
      {"a switch it does not know", pkg, {"XCOPY A:\\PKG C:\\T /P"}, 4, pkg,
       "Invalid switch - /P"},
      {"one it does not know among others", pkg, {"XCOPY A:\\PKG C:\\T /S/p"}, 4, pkg,
       "Invalid switch - /p"},
      {"no source", pkg, {"XCOPY /S"}, 4, pkg, "Required parameter missing"},
  });
}

const std::vector<std::string> demo = {"C:DEMO\\", "C:DEMO\\A.TXT=a", "C:DEMO\\B.TXT=b",
                                       "C:DEMO\\C.DAT=c"};

TEST(DirectoryCommands, MakeRemoveAndChangeDirectories) {
  run_cases({
      {"MD makes a directory", {}, {"MD C:\\NEW"}, 0, {"C:NEW\\"}, ""},
      {"MKDIR relative to the current directory", demo, {"CD DEMO", "MKDIR SUB"}, 0,
       with(demo, {"C:DEMO\\SUB\\"}), ""},
      {"MD of an existing directory", demo, {"MD C:\\DEMO"}, 1, demo,
       "Unable to create directory"},
      {"MD of an existing file", demo, {"MD C:\\DEMO\\A.TXT"}, 1, demo,
       "Unable to create directory"},
      {"MD below a missing directory", {}, {"MD C:\\NO\\DEEP"}, 1, {},
       "Unable to create directory"},
      {"MD on a missing drive", {}, {"MD Q:\\X"}, 1, {}, "Unable to create directory"},
      {"MD alone", {}, {"MD"}, 1, {}, "Required parameter missing"},
      {"MD on a write-protected disk", {}, {"MD C:\\NEW"}, 1, {}, "Unable to create directory",
       "", {}, c_write_protected},
      {"RD of an empty directory", {"C:OLD\\"}, {"RD C:\\OLD"}, 0, {}, ""},
      {"RD of a directory with files", demo, {"RMDIR C:\\DEMO"}, 1, demo,
       "Invalid path, not directory,\nor directory not empty"},
      {"RD of a missing directory", {}, {"RD C:\\NONE"}, 1, {},
       "Invalid path, not directory,\nor directory not empty"},
      {"RD on a write-protected disk", {"C:OLD\\"}, {"RD C:\\OLD"}, 1, {"C:OLD\\"},
       "Write protect error", "", {}, c_write_protected},
      {"RD of the current directory", {"C:HERE\\"}, {"CD C:\\HERE", "RD C:\\HERE"}, 1,
       {"C:HERE\\"}, "Invalid path, not directory,\nor directory not empty"},
      {"CD shows where it went", demo, {"CD C:\\DEMO", "CD"}, 0, demo, "C:\\DEMO"},
      {"CD.. and CD\\ without a blank", {"C:ONE\\", "C:ONE\\TWO\\"},
       {"CD ONE\\TWO", "CD..", "CD", "CD\\", "CD"}, 0, {"C:ONE\\", "C:ONE\\TWO\\"},
       "C:\\ONE\nC:\\"},
      {"CD on another drive leaves the current drive", prog, {"CD A:\\PROG", "CD", "CHDIR A:"}, 0,
       prog, "C:\\\nA:\\PROG"},
      {"CD to a missing directory", demo, {"CD C:\\NONE"}, 1, demo, "Invalid directory"},
      {"CD to a file", demo, {"CD C:\\DEMO\\A.TXT"}, 1, demo, "Invalid directory"},
      {"CD of a missing drive", demo, {"CD Q:"}, 1, demo, "Invalid drive"},
      {"a drive switch, then CD", prog, {"A:", "CD PROG", "CD"}, 0, prog, "A:\\PROG"},
  });
}

TEST(DelCommand, DeletesFilesAndAsksBeforeAWholeDirectory) {
  run_cases({
      {"one file", demo, {"DEL C:\\DEMO\\A.TXT"}, 0,
       {"C:DEMO\\", "C:DEMO\\B.TXT=b", "C:DEMO\\C.DAT=c"}, ""},
      {"a pattern", demo, {"ERASE C:\\DEMO\\*.TXT"}, 0, {"C:DEMO\\", "C:DEMO\\C.DAT=c"}, ""},
      {"a question mark", demo, {"DEL C:\\DEMO\\?.DAT"}, 0,
       {"C:DEMO\\", "C:DEMO\\A.TXT=a", "C:DEMO\\B.TXT=b"}, ""},
      {"*.* answered Y", demo, {"DEL C:\\DEMO\\*.*"}, 0, {"C:DEMO\\"},
       "All files in directory will be deleted!\nAre you sure (Y/N)?y", "y\r"},
      {"*.* answered N", demo, {"DEL C:\\DEMO\\*.*"}, 0, demo,
       "All files in directory will be deleted!\nAre you sure (Y/N)?n", "n\r"},
      {"a directory stands for its files", with(demo, {"C:DEMO\\SUB\\"}), {"DEL C:\\DEMO"}, 0,
       {"C:DEMO\\", "C:DEMO\\SUB\\"},
       "All files in directory will be deleted!\nAre you sure (Y/N)?Y", "Y\r"},
      {"the answer from a redirected input", with(demo, {"C:YES=Y\r\n"}),
       {"DEL C:\\DEMO\\*.* < C:\\YES"}, 0, {"C:DEMO\\", "C:YES=Y\r\n"},
       "All files in directory will be deleted!\nAre you sure (Y/N)?Y"},
      {"no answer at all", with(demo, {"C:EMPTY="}), {"DEL C:\\DEMO\\*.* <C:\\EMPTY"}, 0,
       with(demo, {"C:EMPTY="}), "All files in directory will be deleted!\nAre you sure (Y/N)?"},
      {"a missing file", demo, {"DEL C:\\DEMO\\NONE.TXT"}, 1, demo, "File not found"},
      {"a read-only file among others", demo, {"DEL C:\\DEMO\\*.TXT"}, 1,
       {"C:DEMO\\", "C:DEMO\\B.TXT=b", "C:DEMO\\C.DAT=c"}, "Access denied", "", {"C:DEMO\\B.TXT"}},
      {"DEL alone", demo, {"DEL"}, 1, demo, "Required parameter missing"},
  });
}

TEST(RenCommand, RenamesInPlace) {
  run_cases({
      {"one file", demo, {"REN C:\\DEMO\\A.TXT NEW.TXT"}, 0,
       {"C:DEMO\\", "C:DEMO\\B.TXT=b", "C:DEMO\\C.DAT=c", "C:DEMO\\NEW.TXT=a"}, ""},
      {"a pattern", demo, {"RENAME C:\\DEMO\\*.TXT *.BAK"}, 0,
       {"C:DEMO\\", "C:DEMO\\A.BAK=a", "C:DEMO\\B.BAK=b", "C:DEMO\\C.DAT=c"}, ""},
      {"relative to the current directory", demo, {"CD DEMO", "REN C.DAT C.OLD"}, 0,
       {"C:DEMO\\", "C:DEMO\\A.TXT=a", "C:DEMO\\B.TXT=b", "C:DEMO\\C.OLD=c"}, ""},
      {"onto a name that is taken", demo, {"REN C:\\DEMO\\A.TXT B.TXT"}, 1, demo,
       "Duplicate file name or file not found"},
      {"a missing file", demo, {"REN C:\\DEMO\\NONE.TXT X.TXT"}, 1, demo,
       "Duplicate file name or file not found"},
      {"a new name with nothing before its dot", demo, {"REN C:\\DEMO\\A.TXT .TXT"}, 1, demo,
       "Duplicate file name or file not found"},
      {"on a write-protected disk", demo, {"REN C:\\DEMO\\A.TXT NEW.TXT"}, 1, demo,
       "Write protect error", "", {}, c_write_protected},
      {"a new name with a path", demo, {"REN C:\\DEMO\\A.TXT C:\\A.TXT"}, 1, demo,
       "Invalid parameter"},
      {"one name only", demo, {"REN C:\\DEMO\\A.TXT"}, 1, demo, "Required parameter missing"},
  });
}

// A long host name works as written, as its short form does, and means
// that file, not the 8.3 name it would be cut to.
TEST(FileCommands, TakeALongHostNameAsWritten) {
  const std::vector<std::string> both = {"C:D\\", "C:D\\LONGFILE.TXT=short",
                                         "C:D\\LongFileName.txt=long", "C:D\\My File.txt=sp"};
  run_cases({
      {"COPY", both, {"COPY C:\\D\\LongFileName.txt C:\\OUT"}, 0, with(both, {"C:OUT=long"}),
       "        1 File(s) copied"},
      {"COPY a name with a blank", both, {"COPY \"C:\\D\\my file.txt\" C:\\OUT"}, 0,
       with(both, {"C:OUT=sp"}), "        1 File(s) copied"},
      {"XCOPY", both, {"XCOPY C:\\D\\LongFileName.txt C:\\X\\"}, 0,
       with(both, {"C:X\\", "C:X\\LONGFI~1.TXT=long"}), "Reading source file(s)...\nC:\\D\\LONGFI~1.TXT\n        1 File(s) copied"},
      {"DEL", both, {"DEL C:\\D\\LongFileName.txt"}, 0,
       {"C:D\\", "C:D\\LONGFILE.TXT=short", "C:D\\My File.txt=sp"}, ""},
      {"REN", both, {"REN C:\\D\\longfilename.txt NEW.TXT"}, 0,
       {"C:D\\", "C:D\\LONGFILE.TXT=short", "C:D\\My File.txt=sp", "C:D\\NEW.TXT=long"}, ""},
  });
}

TEST(TypeCommand, ShowsAFileUpToItsEndMark) {
  const std::vector<std::string> files = {"C:T.TXT=line one\r\nline two\r\n",
                                          "C:Z.TXT=shown\x1Anot shown"};
  run_cases({
      {"a text file", files, {"TYPE C:\\T.TXT"}, 0, files, "line one\nline two"},
      {"stops at Ctrl+Z", files, {"type c:\\z.txt"}, 0, files, "shown"},
      {"a missing file", files, {"TYPE C:\\NONE.TXT"}, 1, files, "File not found"},
      {"a pattern", files, {"TYPE C:\\*.TXT"}, 1, files, "File not found"},
      {"a directory", {"C:DIR\\"}, {"TYPE C:\\DIR"}, 1, {"C:DIR\\"}, "Access denied"},
      {"TYPE alone", files, {"TYPE"}, 1, files, "Required parameter missing"},
  });
}

TEST(Redirection, SendsOutputToFilesAndReadsInputFromThem) {
  // The redirection is cut out of the line; the blank before it stays, so
  // ECHO writes it.
  run_cases({
      {"> makes a file", {}, {"ECHO hello > C:\\OUT.TXT"}, 0, {"C:OUT.TXT=hello \r\n"}, ""},
      {"> replaces, >> appends", {"C:OUT.TXT=old\r\n"},
       {"ECHO one>C:\\OUT.TXT", "ECHO two >>C:\\OUT.TXT"}, 0, {"C:OUT.TXT=one\r\ntwo \r\n"}, ""},
      {">> makes a missing file", {}, {"ECHO x >> C:\\NEW.TXT"}, 0, {"C:NEW.TXT=x \r\n"}, ""},
      {"before the command", {}, {">C:\\OUT.TXT ECHO first"}, 0, {"C:OUT.TXT=first\r\n"}, ""},
      {"a command's listing to a file", prog, {"COPY A:\\PROG\\*.* C:\\DEMO > C:\\LOG"}, 0,
       with(prog, {"C:DEMO\\A.TXT=aaa", "C:DEMO\\B.DAT=bb",
                   "C:LOG=A:\\PROG\\A.TXT\r\nA:\\PROG\\B.DAT\r\n        2 File(s) copied\r\n"}),
       ""},
      {"messages stay on the screen", prog, {"COPY A:\\NONE C:\\DEMO > C:\\LOG"}, 1,
       with(prog, {"C:LOG=        0 File(s) copied\r\n"}), "File not found"},
      {"TYPE into a file", {"C:A=bytes"}, {"TYPE C:\\A > C:\\B"}, 0, {"C:A=bytes", "C:B=bytes"},
       ""},
      {"quotes keep > and < as text", {}, {"ECHO \"a>b<c\""}, 0, {}, "\"a>b<c\""},
      {"a > with no name", {}, {"ECHO x >"}, 1, {}, "Syntax error"},
      {"an input that does not exist", {}, {"PAUSE < C:\\NONE"}, 1, {}, "File not found"},
      {"an output that cannot be made", {}, {"ECHO x > C:\\NODIR\\OUT"}, 1, {},
       "File creation error"},
      {"a read-only output", {"C:RO=keep"}, {"ECHO x > C:\\RO"}, 1, {"C:RO=keep"},
       "Access denied", "", {"C:RO"}},
      {"to NUL", prog, {"ECHO gone > NUL", "COPY A:\\PROG\\*.* C:\\DEMO\\ >nul"}, 0,
       with(prog, {"C:DEMO\\A.TXT=aaa", "C:DEMO\\B.DAT=bb"}), ""},
      {"NUL in any directory, with any extension", {"C:DEMO\\"},
       {"ECHO x > C:\\DEMO\\NUL.TXT", "TYPE C:\\DEMO\\NUL"}, 0, {"C:DEMO\\"}, ""},
      {"to CON: the screen", {"C:A=from a file\r\n"}, {"ECHO shown > CON", "TYPE C:\\A >con"}, 0,
       {"C:A=from a file\r\n"}, "shown\nfrom a file"},
      {"COPY to CON", {"C:A=copied\r\n"}, {"COPY C:\\A CON"}, 0, {"C:A=copied\r\n"},
       "copied\n        1 File(s) copied"},
      {"COPY to NUL when the current disk is full", {"C:A=a"}, {"COPY C:\\A NUL"}, 0,
       {"C:A=a"}, "        1 File(s) copied", "", {}, no_room_on_c},
      {"devices written with a colon", {"C:A=a"}, {"ECHO x > NUL:", "COPY C:\\A NUL:"}, 0,
       {"C:A=a"}, "        1 File(s) copied"},
      {"NUL below a missing directory", {}, {"ECHO x > C:\\NODIR\\NUL"}, 1, {},
       "File creation error"},
      {"to a write-protected disk", {}, {"ECHO x > C:\\OUT"}, 1, {}, "Write protect error", "", {},
       c_write_protected},
      {"a remark redirects nothing", {}, {"REM copy | move > C:\\X"}, 0, {}, ""},
      {"a pipe runs both, the second's result", {}, {"MD C:\\X | ECHO y"}, 0, {"C:X\\"}, "y"},
  });
}

TEST(CommandLine, AnOverLongLineIsRefusedWholeNeverCut) {
  // 255 characters run; 256 would not fit in the installer's command line
  // and are refused, so that no shortened name is made.
  const std::string at_limit = "MD C:\\" + std::string(249, 'X');
  const std::string over = "MD C:\\" + std::string(250, 'Y');
  ASSERT_EQ(at_limit.size(), 255u);
  run_cases({
      {"at the limit", {}, {at_limit}, 0, {"C:" + std::string(249, 'X') + "\\"}, ""},
      {"over it", {}, {over}, 1, {}, "Command line too long"},
  });
}

TEST(PauseCommand, WaitsForAKey) {
  HeadlessMachine m({'C'}, 'C');
  m.console().clear_screen();
  m.keys().type("xy");
  EXPECT_EQ(platform::run_command("PAUSE"), 0);
  EXPECT_EQ(screen_text(m.console()), "Press any key to continue . . .");
  EXPECT_EQ(m.keys().left(), 1u);
  EXPECT_EQ(m.console().cursor_y(), 2);
}

}  // namespace
