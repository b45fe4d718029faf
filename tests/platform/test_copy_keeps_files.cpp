// COPY and XCOPY never lose what the target held: a source that cannot be
// read whole, a disk that fills, a Ctrl+C leave the old target as it was and
// no file of the copy behind; the copy keeps its source's permission bits.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/dos_testing.h"
#include "platform/base/long_work.h"
#include "tests/support/command_cases.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Case;
using testing_support::HeadlessMachine;
using testing_support::run_cases;
using testing_support::with;
using testing_support::write_room_on_c;

const std::vector<std::string> disk = {"A:PROG\\", "A:PROG\\A.TXT=new text", "A:PROG\\B.DAT=bb",
                                       "C:DEMO\\", "C:DEMO\\A.TXT=the old one",
                                       "C:DEMO\\LOG=kept"};

// Files opened for reading on A: give `after` bytes, then fail with error
// (0: they end there, as a file cut while it is read).
std::function<void(platform::DosFiles&)> reads_on_a_fail(std::uint64_t after, int error) {
  return [=](platform::DosFiles& dos) { platform::dos_testing::set_read_fault(dos, 0, {{after, error}}); };
}

TEST(CopyKeepsFiles, AFailedCopyLeavesTheOldTargetAndNothingElse) {
  run_cases({
      {"a read error half way", disk, {"COPY A:\\PROG\\A.TXT C:\\DEMO"}, 1, disk,
       "Read fault error reading drive A\n        0 File(s) copied", "", {}, reads_on_a_fail(3, EIO)},
      {"a source that ends before its length", disk, {"COPY A:\\PROG\\A.TXT C:\\DEMO"}, 1, disk,
       "Read fault error reading drive A\n        0 File(s) copied", "", {}, reads_on_a_fail(3, 0)},
      {"an empty read of a file that has bytes", disk, {"COPY A:\\PROG\\A.TXT C:\\DEMO"}, 1, disk,
       "Read fault error reading drive A\n        0 File(s) copied", "", {}, reads_on_a_fail(0, 0)},
      {"a read error in the second file of a pattern",
       {"A:PROG\\", "A:PROG\\A.DAT=aa", "A:PROG\\B.TXT=long text", "C:DEMO\\",
        "C:DEMO\\B.TXT=old"},
       {"COPY A:\\PROG\\*.* C:\\DEMO"}, 1,
       {"A:PROG\\", "A:PROG\\A.DAT=aa", "A:PROG\\B.TXT=long text", "C:DEMO\\",
        "C:DEMO\\A.DAT=aa", "C:DEMO\\B.TXT=old"},
       "A:\\PROG\\A.DAT\nA:\\PROG\\B.TXT\nRead fault error reading drive A\n        1 File(s) copied",
       "", {}, reads_on_a_fail(2, EIO)},
      {"an append join whose second file fails", disk, {"COPY C:\\DEMO\\LOG+A:\\PROG\\B.DAT"}, 1,
       disk, "C:\\DEMO\\LOG\nA:\\PROG\\B.DAT\nRead fault error reading drive A\n        0 File(s) copied",
       "", {}, reads_on_a_fail(1, EIO)},
      {"a disk that fills", disk, {"COPY A:\\PROG\\A.TXT C:\\DEMO"}, 1, disk,
       "Insufficient disk space\n        0 File(s) copied", "", {}, write_room_on_c(4)},
      {"XCOPY with a read error", disk, {"XCOPY A:\\PROG\\A.TXT C:\\DEMO\\"}, 5, disk,
       "Reading source file(s)...\nA:\\PROG\\A.TXT\nRead fault error reading drive A\n        0 File(s) copied", "", {},
       reads_on_a_fail(2, EIO)},
      {"a whole copy still replaces the target", disk, {"COPY A:\\PROG\\A.TXT C:\\DEMO"}, 0,
       [] {
         auto after = with(disk, {"C:DEMO\\A.TXT=new text"});
         std::erase(after, "C:DEMO\\A.TXT=the old one");
         return after;
       }(),
       "        1 File(s) copied"},
  });
}

// Permission bits as cp gives them: a new file gets its source's, less the
// umask (the execute bits too, so that a program copied can be run); the
// owner may always write (DOS copies no read-only attribute); an existing
// target keeps its own.
TEST(CopyKeepsFiles, PermissionBitsOfTheSourceGoWithANewFile) {
  const mode_t before = umask(022);
  struct Row {
    const char* name;
    const char* line;
    mode_t source;
    std::optional<mode_t> existing;
    mode_t expected;
  };
  const Row rows[] = {
      {"a program stays executable", "COPY A:\\P C:\\", 0755, {}, 0755},
      {"a private file stays private", "COPY A:\\P C:\\", 0600, {}, 0600},
      {"private and executable", "COPY A:\\P C:\\", 0700, {}, 0700},
      {"the umask is taken off", "COPY A:\\P C:\\", 0777, {}, 0755},
      {"a read-only source gives a writable copy", "COPY A:\\P C:\\", 0444, {}, 0644},
      {"XCOPY keeps them too", "XCOPY A:\\P C:\\", 0750, {}, 0750},
      {"XCOPY /S in a tree", "XCOPY A:\\ C:\\ /S", 0711, {}, 0711},
      {"an existing target keeps its own", "COPY A:\\P C:\\", 0755, 0640, 0640},
  };
  for (const Row& r : rows) {
    HeadlessMachine m({'A', 'C'}, 'C');
    m.write_file('A', "P", "#!/bin/sh\n");
    fs::permissions(m.dir('A') / "P", static_cast<fs::perms>(r.source));
    if (r.existing) {
      m.write_file('C', "P", "old");
      fs::permissions(m.dir('C') / "P", static_cast<fs::perms>(*r.existing));
    }
    EXPECT_EQ(platform::run_command(r.line), 0) << r.name;
    struct stat st {};
    ASSERT_EQ(stat((m.dir('C') / "P").c_str(), &st), 0) << r.name;
    EXPECT_EQ(st.st_mode & 0777, r.expected) << r.name;
    EXPECT_EQ(m.read_file('C', "P"), "#!/bin/sh\n") << r.name;
    fs::permissions(m.dir('A') / "P", fs::perms::owner_all, fs::perm_options::add);
  }
  umask(before);
}

// A Ctrl+C typed while a copy works stops it: in a batch file DOS asks
// whether to end the batch job; at a command line of its own the command
// fails. The file being copied is not left cut.
TEST(CopyKeepsFiles, CtrlCStopsACopy) {
  const std::string big(3 * 1024 * 1024, 'x');
  struct Row {
    const char* name;
    std::string line;
    std::string keys;
    int result;
    std::string screen_ends;
  };
  const Row rows[] = {
      {"a command line of its own", "COPY A:\\BIG C:\\", "", 1, "^C"},
      {"XCOPY", "XCOPY A:\\BIG C:\\", "", 2, "^C"},
      {"in a batch file, Y", "RUN", "Y", 1, "Terminate batch job (Y/N)? Y"},
      {"in a batch file, N goes on", "RUN", "N", 1, "N\nafter"},
  };
  for (const Row& r : rows) {
    HeadlessMachine m({'A', 'C'}, 'C');
    m.write_file('A', "BIG", big);
    m.write_file('C', "BIG", "old");
    m.write_file('C', "RUN.BAT", "@COPY A:\\BIG C:\\\r\n@ECHO after\r\n");
    // Ctrl+C is typed once the copy has begun to write its new file.
    const fs::path c = m.dir('C');
    platform::set_long_work_hook(
        [c] {
          for (const auto& e : fs::directory_iterator(c))
            if (e.path().filename().string().front() == '.') return true;
          return false;
        },
        0);
    std::string keys = r.keys;
    m.keys().type(keys);
    m.console().clear_screen();
    const int result = platform::run_command(r.line);
    const std::string screen = testing_support::screen_text(m.console());
    EXPECT_TRUE(screen.ends_with(r.screen_ends)) << r.name << ": " << screen;
    EXPECT_EQ(result, r.result) << r.name;
    EXPECT_TRUE(m.read_file('C', "BIG") == "old") << r.name;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(m.dir('C'))) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"BIG", "RUN.BAT"})) << r.name;
    platform::install_machine(nullptr);
  }
}

}  // namespace

namespace {

// Links on a disk that lead back into the tree ("UP -> ..", "S -> .") make
// no XCOPY /S without end: each folder's files are copied once.
TEST(CopyKeepsFiles, XcopyEntersEachFolderOnce) {
  HeadlessMachine m({'A', 'C'}, 'C');
  m.write_file('A', "PROG/A.TXT", "a");
  m.write_file('A', "PROG/SUB/B.TXT", "b");
  fs::create_directory_symlink("..", m.dir('A') / "PROG" / "SUB" / "UP");
  fs::create_directory_symlink(".", m.dir('A') / "PROG" / "S");
  EXPECT_EQ(platform::run_command("XCOPY A:\\PROG\\*.* C:\\OUT\\ /S"), 0);
  std::vector<std::string> copied;
  for (const auto& e : fs::recursive_directory_iterator(m.dir('C')))
    if (e.is_regular_file()) copied.push_back(fs::relative(e.path(), m.dir('C')).string());
  std::sort(copied.begin(), copied.end());
  EXPECT_EQ(copied, (std::vector<std::string>{"OUT/A.TXT", "OUT/SUB/B.TXT"}));
}

}  // namespace
