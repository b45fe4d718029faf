// Drives, DOS paths and files on host directories: the drive map and its
// start, case-blind names, "..", current directories, read-only files, the
// directory search with its patterns, masks and short forms, and free space.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/dos_testing.h"
#include "platform/dos/dos_files.h"
#include "platform/machine/machine.h"
#include "tests/support/headless_machine.h"

namespace {

namespace fs = std::filesystem;
namespace attr = platform::attr;
using platform::DosFiles;
using testing_support::HeadlessMachine;

std::string read_all(std::FILE* f) {
  std::string s;
  char buf[256];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

std::vector<std::string> names_of(const std::vector<platform::FoundFile>& found) {
  std::vector<std::string> names;
  for (const auto& f : found) names.push_back(f.name);
  return names;
}

std::string joined(const std::vector<std::string>& names) {
  std::string s;
  for (const auto& n : names) s += (s.empty() ? "" : " ") + n;
  return s;
}

constexpr int drive_a = 0;
constexpr int drive_c = 2;

TEST(DosPaths, FindsAHostNameWrittenInAnotherCase) {
  HeadlessMachine m;
  m.write_file('C', "Demo/ReadMe.txt", "hello");
  const std::string host = (m.dir('C') / "Demo" / "ReadMe.txt").string();
  for (const char* path : {"C:\\DEMO\\README.TXT", "c:\\demo\\readme.txt", "C:/Demo/ReadMe.txt",
                           "C:\\dEmO/rEaDmE.TxT"}) {
    EXPECT_EQ(platform::dos().host_path(path).value_or("?"), host) << path;
    EXPECT_TRUE(platform::dos().exists(path)) << path;
    std::FILE* f = platform::dos().open(path, "rb");
    ASSERT_NE(f, nullptr) << path;
    EXPECT_EQ(read_all(f), "hello") << path;
    std::fclose(f);
  }
  // A host name longer than 8.3 is found in another case too.
  m.write_file('C', "Demo/LongFileName.text", "long");
  EXPECT_EQ(platform::dos().host_path("C:\\demo\\LONGFILENAME.TEXT").value_or("?"),
            (m.dir('C') / "Demo" / "LongFileName.text").string());
}

TEST(DosPaths, ANameWithATrailingDotOrBlankIsTheNameWithoutThem) {
  HeadlessMachine m;
  m.write_file('C', "README", "text");
  m.write_file('C', "DIR/A.EXE", "exe");
  for (const char* path : {"C:\\README.", "C:\\readme..", "C:\\.\\README.", "C:\\README ",
                           "C:\\DIR \\A.EXE  ", "C:\\DIR\\A.EXE. "}) {
    EXPECT_TRUE(platform::dos().exists(path)) << path;
    EXPECT_EQ(platform::dos().find_files(path, 0)->size(), 1u) << path;
  }
  ASSERT_EQ(platform::dos().create("C:\\NEW.").error, 0);
  EXPECT_TRUE(std::filesystem::exists(m.dir('C') / "NEW"));
  EXPECT_FALSE(std::filesystem::exists(m.dir('C') / "NEW."));
  ASSERT_EQ(platform::dos().create("C:\\BLANK.TXT ").error, 0);
  EXPECT_TRUE(std::filesystem::exists(m.dir('C') / "BLANK.TXT"));
  // A deletion line with a blank at its end deletes its file.
  EXPECT_EQ(platform::dos().remove("C:\\DIR\\A.EXE ").error, 0);
  EXPECT_FALSE(std::filesystem::exists(m.dir('C') / "DIR" / "A.EXE"));
}

TEST(DosPaths, ANewNameGetsTheSpellingAsWrittenInsideTheDirectoryFound) {
  HeadlessMachine m;
  fs::create_directories(m.dir('C') / "Demo");
  DosFiles& dos = platform::dos();
  EXPECT_EQ(dos.create("C:\\DEMO\\NewFile.Txt").error, 0);
  EXPECT_TRUE(fs::is_regular_file(m.dir('C') / "Demo" / "NewFile.Txt"));
  EXPECT_EQ(dos.make_directory("c:\\demo\\Sub").error, 0);
  EXPECT_TRUE(fs::is_directory(m.dir('C') / "Demo" / "Sub"));
  // The directory exists in another case: no second one is made.
  EXPECT_EQ(dos.make_directory("C:\\DEMO\\SUB").error, EEXIST);
  std::FILE* f = dos.open("C:\\DEMO\\SUB\\Out.Dat", "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(fs::is_regular_file(m.dir('C') / "Demo" / "Sub" / "Out.Dat"));
  // A name with a wildcard is never created.
  EXPECT_EQ(dos.create("C:\\DEMO\\A*.TXT").error, ENOENT);
  EXPECT_EQ(dos.open("C:\\DEMO\\B?.TXT", "wb"), nullptr);
  EXPECT_EQ(dos.make_directory("C:\\DEMO\\*").error, ENOENT);
}

// A name with nothing before its dot is no DOS name: made on the host it
// would be a hidden file that listings, DEL *.* and RD never see. Such a
// host file that is there already still opens by its name.
TEST(DosPaths, ANameWithNothingBeforeItsDotIsNeverMade) {
  HeadlessMachine m;
  m.write_file('C', "A.TXT", "a");
  m.write_file('C', ".hidden", "h");
  DosFiles& dos = platform::dos();
  errno = 0;
  EXPECT_EQ(dos.open("C:\\.TXT", "wb"), nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(dos.create("C:\\.CFG").error, EINVAL);
  EXPECT_EQ(dos.make_directory("C:\\.DIR").error, EINVAL);
  EXPECT_EQ(dos.rename("C:\\A.TXT", "C:\\.TXT").error, EINVAL);
  EXPECT_EQ(m.read_file('C', "A.TXT"), "a");
  // An existing dot file is not there for DOS either.
  errno = 0;
  EXPECT_EQ(dos.open("C:\\.hidden", "r+b"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(m.read_file('C', ".hidden"), "h");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(m.dir('C'))) ++entries;
  EXPECT_EQ(entries, 2u);
}

TEST(DosPaths, DotDotNeverClimbsAboveTheDriveRoot) {
  HeadlessMachine m({'C'}, 'C');
  fs::create_directories(m.dir('C') / "DEMO" / "SUB");
  DosFiles& dos = platform::dos();
  ASSERT_EQ(dos.change_directory("C:\\DEMO").error, 0);
  const fs::path c = m.dir('C');
  struct Case {
    const char* path;
    fs::path host;
  } cases[] = {
      {"C:\\..\\X.TXT", c / "X.TXT"},
      {"C:\\..\\..\\..\\X.TXT", c / "X.TXT"},
      {"C:\\DEMO\\..\\..\\X", c / "X"},
      {"..\\..\\..\\X", c / "X"},
      {"..", c},
      {"C:\\DEMO\\.\\SUB\\..\\F", c / "DEMO" / "F"},
      {"SUB\\..\\..\\DEMO\\F", c / "DEMO" / "F"},
      {"C:\\DEMO\\\\SUB\\", c / "DEMO" / "SUB"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(fs::path(dos.host_path(k.path).value_or("?")).lexically_normal(),
              k.host.lexically_normal())
        << k.path;
  }
  ASSERT_EQ(dos.change_directory("..\\..\\..").error, 0);
  EXPECT_EQ(dos.current_directory().value_or("?"), "C:\\");
}

TEST(DosPaths, KeepsACurrentDirectoryForEachDrive) {
  HeadlessMachine m({'A', 'C'}, 'A');
  fs::create_directories(m.dir('A') / "disk");
  fs::create_directories(m.dir('C') / "Demo" / "Data");
  m.write_file('C', "Demo/Data/f.txt", "c");
  DosFiles& dos = platform::dos();
  EXPECT_EQ(dos.change_directory("C:\\DEMO").error, 0);
  EXPECT_EQ(dos.change_directory("A:\\DISK").error, 0);
  EXPECT_EQ(dos.change_directory("C:DATA").error, 0);  // relative to C's own directory
  EXPECT_EQ(dos.current_drive(), drive_a);       // CD does not switch drives
  EXPECT_EQ(dos.current_directory(0).value_or("?"), "A:\\DISK");
  EXPECT_EQ(dos.current_directory(1).value_or("?"), "A:\\DISK");
  EXPECT_EQ(dos.current_directory(3).value_or("?"), "C:\\DEMO\\DATA");
  EXPECT_EQ(dos.host_path("F.TXT").value_or("?"), (m.dir('A') / "disk" / "F.TXT").string());
  EXPECT_EQ(dos.host_path("C:F.TXT").value_or("?"),
            (m.dir('C') / "Demo" / "Data" / "f.txt").string());
  dos.select_drive(drive_c);
  EXPECT_EQ(dos.current_directory(0).value_or("?"), "C:\\DEMO\\DATA");
  EXPECT_TRUE(dos.exists("F.TXT"));

  // A failed CD leaves the directory as it was.
  EXPECT_EQ(dos.change_directory("C:\\NOWHERE").error, ENOENT);
  EXPECT_EQ(dos.change_directory("C:\\DEMO\\DATA\\F.TXT").error, ENOTDIR);
  EXPECT_EQ(dos.current_directory(3).value_or("?"), "C:\\DEMO\\DATA");
}

TEST(DosPaths, AnUnmappedDriveFailsLikeADriveThatIsNotReady) {
  HeadlessMachine m({'A', 'C'}, 'C');
  m.write_file('C', "X.TXT", "x");
  DosFiles& dos = platform::dos();
  struct Case {
    const char* what;
    int result;
  };
  errno = 0;
  const std::FILE* opened = dos.open("Q:\\X.TXT", "rb");
  const int open_errno = errno;
  const Case cases[] = {
      {"open", opened == nullptr ? open_errno : 0},
      {"file_length", dos.file_length("B:\\X.TXT").error},
      {"find_files", dos.find_files("Q:\\*.*", 0).error},
      {"host_path", dos.host_path("B:X").error},
      {"full_path", dos.full_path("B:X").error},
      {"current_directory", dos.current_directory(17).error},
      {"create", dos.create("Q:\\X.TXT").error},
      {"remove", dos.remove("Q:\\X.TXT").error},
      {"rename from", dos.rename("Q:\\X.TXT", "C:\\Y.TXT").error},
      {"rename to", dos.rename("C:\\X.TXT", "q:\\Y.TXT").error},
      {"make_directory", dos.make_directory("Q:\\D").error},
      {"remove_directory", dos.remove_directory("Q:\\D").error},
      {"change_directory", dos.change_directory("Z:\\").error},
      {"disk_free", dos.disk_free(17).error},
  };
  for (const Case& k : cases) EXPECT_EQ(k.result, ENXIO) << k.what;
  EXPECT_FALSE(dos.exists("Q:\\X.TXT"));
  EXPECT_FALSE(dos.is_directory("Q:\\"));
  EXPECT_TRUE(fs::exists(m.dir('C') / "X.TXT"));  // the failed rename left it alone
}

TEST(DosPaths, SelectDriveAnswersTheNumberOfDrivesAndSwitchesOnlyToMappedOnes) {
  struct Case {
    std::vector<int> mapped;
    int select;
    int answer;
    int current_after;
  } cases[] = {
      {{0, 2}, 2, 5, 2},       {{0, 2}, 1, 5, 0},    {{0, 2}, 4, 5, 0},  {{0, 2, 6}, 6, 7, 6},
      {{0, 25}, 25, 26, 25},   {{3}, 3, 5, 3},       {{0}, 30, 5, 0},    {{0}, -1, 5, 0},
  };
  const fs::path dir = fs::temp_directory_path();
  for (const Case& k : cases) {
    DosFiles dos;
    for (int d : k.mapped) dos.map_drive(d, dir.string());
    dos.select_drive(k.mapped.front());
    EXPECT_EQ(dos.select_drive(k.select), k.answer) << "select " << k.select;
    EXPECT_EQ(dos.drive_count(), k.answer) << "select " << k.select;
    EXPECT_EQ(dos.current_drive(), k.current_after) << "select " << k.select;
  }
}

TEST(DosStart, WithoutAMapTheStartDirectoryIsACurrentAndAFolderInHomeIsC) {
  HeadlessMachine m({'A', 'C'});
  DosFiles dos;
  std::string error;
  ASSERT_TRUE((error = dos.start("", m.dir('A').string(), m.dir('C').string()).error).empty()) << error;
  EXPECT_EQ(dos.current_drive(), drive_a);
  EXPECT_EQ(dos.current_directory().value_or("?"), "A:\\");
  EXPECT_EQ(dos.drive_root(drive_a).value_or("?"), m.dir('A').string());
  EXPECT_EQ(dos.drive_root(drive_c).value_or("?"), (m.dir('C') / "dos").string());
  EXPECT_FALSE(dos.is_mapped(1));
  EXPECT_EQ(dos.drive_root(1).error, ENXIO);
  EXPECT_EQ(dos.drive_count(), 5);
}

TEST(DosStart, WithAMapTheDriveHoldingTheStartDirectoryIsCurrentThere) {
  HeadlessMachine m({'A', 'C'});
  fs::create_directories(m.dir('C') / "Demo" / "Sub");
  fs::create_directories(m.dir('A') / "prog");
  const std::string map = "A=" + m.dir('A').string() + ",c=" + m.dir('C').string();
  struct Case {
    std::string map;
    fs::path start;
    int drive;
    const char* directory;
  } cases[] = {
      {map, m.dir('C') / "Demo" / "Sub", drive_c, "C:\\DEMO\\SUB"},
      {map, m.dir('C'), drive_c, "C:\\"},
      {map, m.dir('A') / "prog", drive_a, "A:\\PROG"},
      // Outside every drive: the lowest mapped drive, at its root.
      {"C=" + m.dir('C').string() + ", G=" + m.dir('A').string(), fs::temp_directory_path(),
       drive_c, "C:\\"},
      // A drive mapped inside another: the closer one holds the start.
      {map + ",D=" + (m.dir('C') / "Demo").string(), m.dir('C') / "Demo" / "Sub", 3, "D:\\SUB"},
  };
  for (const Case& k : cases) {
    DosFiles dos;
    std::string error;
    ASSERT_TRUE((error = dos.start(k.map, k.start.string(), "/nonexistent-home").error).empty())
        << k.map << ": " << error;
    EXPECT_EQ(dos.current_drive(), k.drive) << k.map << " from " << k.start;
    EXPECT_EQ(dos.current_directory().value_or("?"), k.directory) << k.map << " from " << k.start;
  }
}

TEST(DosStart, RefusesAMalformedDriveMapAndKeepsTheOldOne) {
  HeadlessMachine m({'C'});
  const std::string c = m.dir('C').string();
  struct Case {
    std::string text;
    std::string says;  // part of the message
  } cases[] = {
      {"C", "is not of the form X=/directory"},
      {"C=", "is not of the form X=/directory"},
      {"1=" + c, "is not of the form X=/directory"},
      {"CC=" + c, "is not of the form X=/directory"},
      {"C=" + c + ",C=" + c, "mapped twice"},
      {"C=" + c + "/missing", "missing"},
      {"C=" + c + ",A:" + c, "is not of the form X=/directory"},
      {",", "maps no drive"},
  };
  for (const Case& k : cases) {
    DosFiles dos;
    dos.map_drive(1, c);
    const auto mapped = dos.map_drives(k.text);
    EXPECT_FALSE(mapped) << k.text;
    EXPECT_NE(mapped.error.find(k.says), std::string::npos) << k.text << ": " << mapped.error;
    EXPECT_TRUE(dos.is_mapped(1)) << k.text;
    EXPECT_FALSE(dos.is_mapped(2)) << k.text;
    DosFiles fresh;
    const auto started = fresh.start(k.text, c, c);
    EXPECT_EQ(started.error, mapped.error) << k.text;
  }
}

TEST(DosFiles, AReadOnlyHostFileIsRefusedForEveryWritingMode) {
  HeadlessMachine m({'C'}, 'C');
  m.write_file('C', "ro.txt", "keep");
  fs::permissions(m.dir('C') / "ro.txt", fs::perms::owner_read | fs::perms::group_read);
  DosFiles& dos = platform::dos();
  for (const char* mode : {"wb", "w", "r+b", "rb+", "r+", "a", "ab", "a+", "w+b"}) {
    errno = 0;
    std::FILE* f = dos.open("C:\\RO.TXT", mode);
    EXPECT_EQ(f, nullptr) << mode;
    EXPECT_EQ(errno, EACCES) << mode;
    if (f != nullptr) std::fclose(f);
  }
  EXPECT_EQ(dos.create("C:\\RO.TXT").error, EACCES);
  EXPECT_EQ(dos.remove("C:\\RO.TXT").error, EACCES);
  std::FILE* f = dos.open("C:\\RO.TXT", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(read_all(f), "keep");
  std::fclose(f);
  EXPECT_EQ(m.read_file('C', "ro.txt"), "keep");
  const auto found = dos.find_files("C:\\*.*", 0);
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ(found->at(0).attributes & attr::read_only, attr::read_only);
}

TEST(DosFiles, CreateRemoveRenameAndLengths) {
  HeadlessMachine m({'A', 'C'}, 'C');
  m.write_file('C', "Demo/old.txt", "12345");
  m.write_file('C', "Demo/other.txt", "x");
  DosFiles& dos = platform::dos();
  EXPECT_EQ(dos.file_length("C:\\DEMO\\OLD.TXT").value_or(-1), 5);
  EXPECT_EQ(dos.file_length("C:\\DEMO").error, EISDIR);
  EXPECT_EQ(dos.open("C:\\DEMO", "rb"), nullptr);
  EXPECT_EQ(dos.file_length("C:\\DEMO\\NONE.TXT").error, ENOENT);

  // create truncates an existing file.
  EXPECT_EQ(dos.create("C:\\DEMO\\OTHER.TXT").error, 0);
  EXPECT_EQ(dos.file_length("C:\\DEMO\\OTHER.TXT").value_or(-1), 0);

  EXPECT_EQ(dos.rename("C:\\DEMO\\OLD.TXT", "C:\\DEMO\\OTHER.TXT").error, EEXIST);
  EXPECT_EQ(m.read_file('C', "Demo/old.txt"), "12345");
  EXPECT_EQ(dos.rename("C:\\DEMO\\OLD.TXT", "A:\\OLD.TXT").error, EXDEV);
  EXPECT_EQ(dos.rename("C:\\DEMO\\NONE.TXT", "C:\\DEMO\\N.TXT").error, ENOENT);
  // Another case of the same name respells it on the host.
  EXPECT_EQ(dos.rename("C:\\DEMO\\OLD.TXT", "C:\\demo\\Old.Txt").error, 0);
  EXPECT_TRUE(fs::exists(m.dir('C') / "Demo" / "Old.Txt"));
  EXPECT_EQ(dos.rename("c:\\demo\\old.txt", "C:\\NEW.TXT").error, 0);
  EXPECT_EQ(m.read_file('C', "NEW.TXT"), "12345");

  EXPECT_EQ(dos.remove("C:\\NEW.TXT").error, 0);
  EXPECT_FALSE(fs::exists(m.dir('C') / "NEW.TXT"));
  EXPECT_EQ(dos.remove("C:\\NEW.TXT").error, ENOENT);
  EXPECT_EQ(dos.remove("C:\\DEMO").error, EISDIR);
}

TEST(DosFiles, RemoveDirectoryRefusesTheRootACurrentDirectoryAndAFullOne) {
  HeadlessMachine m({'A', 'C'}, 'A');
  m.write_file('C', "full/f.txt", "x");
  fs::create_directories(m.dir('C') / "here");
  fs::create_directories(m.dir('C') / "empty");
  DosFiles& dos = platform::dos();
  ASSERT_EQ(dos.change_directory("C:\\HERE").error, 0);
  EXPECT_EQ(dos.remove_directory("C:\\").error, EACCES);
  EXPECT_EQ(dos.remove_directory("C:\\HERE").error, EBUSY);
  EXPECT_EQ(dos.remove_directory("C:\\FULL").error, ENOTEMPTY);
  EXPECT_EQ(dos.remove_directory("C:\\FULL\\F.TXT").error, ENOTDIR);
  EXPECT_EQ(dos.remove_directory("C:\\EMPTY").error, 0);
  EXPECT_FALSE(fs::exists(m.dir('C') / "empty"));
  EXPECT_TRUE(fs::exists(m.dir('C')));
}

TEST(DosFind, MatchesPatternsAsDosDoes) {
  HeadlessMachine m({'C'}, 'C');
  for (const char* name : {"a.txt", "AB.TXT", "abc.txt", "readme", "readme.txt", "x.c",
                           "data.dat", "abcdefgh.txt"})
    m.write_file('C', name, "");
  struct Case {
    const char* pattern;
    const char* names;  // in directory order
  } cases[] = {
      {"*.*", "AB.TXT A.TXT ABC.TXT ABCDEFGH.TXT DATA.DAT README README.TXT X.C"},
      {"*", "README"},
      {"*.", "README"},
      {"??.TXT", "AB.TXT A.TXT"},
      {"?.TXT", "A.TXT"},
      {"A*.*", "AB.TXT A.TXT ABC.TXT ABCDEFGH.TXT"},
      {"A*", ""},
      {"*.TXT", "AB.TXT A.TXT ABC.TXT ABCDEFGH.TXT README.TXT"},
      {"readme.*", "README README.TXT"},
      {"R?ADME", "README"},
      {"?.C", "X.C"},
      {"*.T", ""},
      {"*.T*", "AB.TXT A.TXT ABC.TXT ABCDEFGH.TXT README.TXT"},
      {"*.?", "README X.C"},  // ? also matches the padding of an extension
      {"ABCDEFGHIJ.TXT", "ABCDEFGH.TXT"},  // past 8 characters the pattern is cut
      {"A*B.TXT", "AB.TXT A.TXT ABC.TXT ABCDEFGH.TXT"},  // * ends its part
      {"C:\\*.DAT", "DATA.DAT"},
      {"C:*.DAT", "DATA.DAT"},
      {"\\X.C", "X.C"},
      {"NONE.TXT", ""},
  };
  for (const Case& k : cases) {
    const auto found = platform::dos().find_files(k.pattern, 0);
    EXPECT_EQ(joined(names_of(found.value)), k.names) << k.pattern;
    EXPECT_EQ(found.error, *k.names == '\0' ? ENOENT : 0) << k.pattern;
  }
  EXPECT_EQ(platform::dos().find_files("C:\\MISSING\\*.*", 0).error, ENOTDIR);
}

// A dot file is no DOS entry at all, not even a hidden one.
TEST(DosFind, TheAttributeMaskAddsHiddenSystemAndDirectoryEntries) {
  HeadlessMachine m({'C'}, 'C');
  m.write_file('C', "top/plain.txt", "abc");
  m.write_file('C', "top/ro.txt", "");
  fs::permissions(m.dir('C') / "top" / "ro.txt", fs::perms::owner_read);
  m.write_file('C', "top/.hidden", "");
  fs::create_directories(m.dir('C') / "top" / "subdir");
  ASSERT_EQ(mkfifo((m.dir('C') / "top" / "pipe").c_str(), 0644), 0);
  struct Case {
    std::uint8_t mask;
    const char* names;
  } cases[] = {
      {0, "PLAIN.TXT RO.TXT"},
      {attr::read_only, "PLAIN.TXT RO.TXT"},
      {attr::archive, "PLAIN.TXT RO.TXT"},
      {attr::hidden, "PLAIN.TXT RO.TXT"},
      {attr::system, "PIPE PLAIN.TXT RO.TXT"},
      {attr::directory, ". .. PLAIN.TXT RO.TXT SUBDIR"},
      {attr::hidden | attr::system | attr::directory, ". .. PIPE PLAIN.TXT RO.TXT SUBDIR"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(joined(names_of(platform::dos().find_files("C:\\TOP\\*.*", k.mask).value)), k.names)
        << "mask " << int(k.mask);

  const auto all = platform::dos().find_files("C:\\TOP\\*.*", 0x16);
  for (const auto& f : all.value) {
    std::uint8_t expected = 0;
    if (f.name == "." || f.name == ".." || f.name == "SUBDIR") expected = attr::directory;
    if (f.name == "PLAIN.TXT") expected = attr::archive;
    if (f.name == "RO.TXT") expected = attr::archive | attr::read_only;
    if (f.name == "HIDDEN~1") expected = attr::archive | attr::hidden;
    if (f.name == "PIPE") expected = attr::system;
    EXPECT_EQ(int(f.attributes), int(expected)) << f.name;
    if (f.name == "PLAIN.TXT") {
      EXPECT_EQ(f.size, 3u);
    }
  }
  // The root has no "." and "..".
  EXPECT_EQ(joined(names_of(platform::dos().find_files("C:\\*.*", attr::directory).value)), "TOP");
}

TEST(DosFind, AHostNameThatIsNoDosNameShowsAsAShortFormThatOpens) {
  HeadlessMachine m({'C'}, 'C');
  struct Case {
    const char* host;
    const char* dos;
  } cases[] = {
      {"LongFileName.txt", "LONGFI~1.TXT"},
      {"LongFileOther.txt", "LONGFI~2.TXT"},
      {"README.TXT", "README.TXT"},
      {"archive.tar.gz", "ARCHIV~1.GZ"},
      {"my file.text", "MYFILE~1.TEX"},
      {"readme.txt", "README~1.TXT"},  // README.TXT sorts first and keeps the name
      {"a+b.txt", "A_B~1.TXT"},
      {"x.", "X~1"},
      {"\xC4\x8Dt\xC4\x9B.txt", "_T_~1.TXT"},  // c and e with caron: not in code page 437
  };
  for (const Case& k : cases) m.write_file('C', std::string("dir/") + k.host, k.host);
  const auto found = platform::dos().find_files("C:\\DIR\\*.*", 0).value;
  for (const Case& k : cases) {
    bool listed = false;
    for (const auto& f : found) listed = listed || f.name == k.dos;
    EXPECT_TRUE(listed) << k.host << " as " << k.dos << " in " << joined(names_of(found));
    std::FILE* f = platform::dos().open(std::string("C:\\DIR\\") + k.dos, "rb");
    ASSERT_NE(f, nullptr) << k.dos;
    EXPECT_EQ(read_all(f), k.host) << k.dos;
    std::fclose(f);
  }
  EXPECT_EQ(found.size(), std::size(cases));

  // A directory's short form works in paths and in the current directory.
  m.write_file('C', "Program Files/Tool/x.txt", "x");
  DosFiles& dos = platform::dos();
  EXPECT_TRUE(dos.exists("C:\\PROGRA~1\\TOOL\\X.TXT"));
  ASSERT_EQ(dos.change_directory("C:\\progra~1\\tool").error, 0);
  EXPECT_EQ(dos.current_directory().value_or("?"), "C:\\PROGRA~1\\TOOL");
  EXPECT_EQ(dos.dos_path_of_host((m.dir('C') / "Program Files" / "Tool" / "x.txt").string())
                .value_or("?"),
            "C:\\PROGRA~1\\TOOL\\X.TXT");
}

// A name without wildcards finds the file that opening it opens: a long
// host name as written, in any case, or its short form; a name that is no
// host name is cut to 8 + 3 as DOS cuts it.
TEST(DosFind, ANameWithoutWildcardsFindsTheFileItOpens) {
  HeadlessMachine m({'C'}, 'C');
  for (const char* host : {"LONGFILE.TXT", "LongFileName.txt", "README.TXT", "readme.txt",
                           "my file.text", "plain"})
    m.write_file('C', std::string("dir/") + host, host);
  struct Case {
    const char* name;
    const char* found;
  } cases[] = {
      {"LongFileName.txt", "LONGFI~1.TXT"},
      {"LONGFILENAME.TXT", "LONGFI~1.TXT"},
      {"LongFileName.txt ", "LONGFI~1.TXT"},
      {"LONGFI~1.TXT", "LONGFI~1.TXT"},
      {"longfile.txt", "LONGFILE.TXT"},
      {"my file.text", "MYFILE~1.TEX"},
      {"readme.txt", "README~1.TXT"},  // the host name itself before another case
      {"Readme.Txt", "README.TXT"},
      {"plain.", "PLAIN"},
      {"LONGFILENAME.DOC", ""},
  };
  DosFiles& dos = platform::dos();
  for (const Case& k : cases) {
    const std::string path = std::string("C:\\DIR\\") + k.name;
    const auto found = dos.find_files(path, 0);
    EXPECT_EQ(joined(names_of(found.value)), k.found) << k.name;
    if (found.value.size() != 1) continue;
    std::FILE* by_name = dos.open(path, "rb");
    std::FILE* by_found = dos.open(std::string("C:\\DIR\\") + found.value.front().name, "rb");
    ASSERT_NE(by_name, nullptr) << k.name;
    ASSERT_NE(by_found, nullptr) << k.name;
    EXPECT_EQ(read_all(by_found), read_all(by_name)) << k.name;
    std::fclose(by_name);
    std::fclose(by_found);
  }
}

TEST(DosPaths, FullPathAndHostPathsBackToDos) {
  HeadlessMachine m({'A', 'C'}, 'C');
  m.write_file('C', "demo/readme.txt", "");
  DosFiles& dos = platform::dos();
  ASSERT_EQ(dos.change_directory("\\DEMO").error, 0);
  EXPECT_EQ(dos.full_path("sub\\x.txt").value_or("?"), "C:\\DEMO\\SUB\\X.TXT");
  EXPECT_EQ(dos.full_path("a:x").value_or("?"), "A:\\X");
  EXPECT_EQ(dos.full_path("..\\..").value_or("?"), "C:\\");
  EXPECT_EQ(dos.dos_path_of_host((m.dir('C') / "demo" / "readme.txt").string()).value_or("?"),
            "C:\\DEMO\\README.TXT");
  EXPECT_EQ(dos.dos_path_of_host(m.dir('A').string()).value_or("?"), "A:\\");
  EXPECT_EQ(dos.dos_path_of_host("/").error, ENOENT);
  EXPECT_EQ(dos.full_path("").error, ENOENT);
  EXPECT_EQ(dos.host_path("C:\\A:B").error, EINVAL);
}

TEST(DosDiskFree, ClampsIntoSixteenBitCountsOfClusters) {
  HeadlessMachine m({'A', 'C'}, 'C');
  DosFiles& dos = platform::dos();
  struct Case {
    std::uint64_t bytes;
    std::uint16_t free_clusters;
    std::uint16_t sectors_per_cluster;
  } cases[] = {
      {0, 0, 1},
      {511, 0, 1},
      {1000, 1, 1},
      {3 * 4056, 23, 1},
      {65535ull * 512, 65535, 1},
      {65536ull * 512, 32768, 2},
      {1ull << 31, 65535, 64},  // 2 GB is one cluster more than 16 bits count
      {100ull << 30, 65535, 64},
      {~0ull, 65535, 64},
  };
  for (const Case& k : cases) {
    platform::dos_testing::set_free_bytes(dos, drive_c, k.bytes);
    const auto free = dos.disk_free(3);
    ASSERT_EQ(free.error, 0) << k.bytes;
    const platform::DiskFree& f = *free;
    EXPECT_EQ(f.bytes_per_sector, 512) << k.bytes;
    EXPECT_EQ(f.sectors_per_cluster, k.sectors_per_cluster) << k.bytes;
    EXPECT_EQ(f.free_clusters, k.free_clusters) << k.bytes;
    const std::uint32_t product = static_cast<std::uint32_t>(f.free_clusters) *
                                  f.bytes_per_sector * f.sectors_per_cluster;
    EXPECT_LE(product, k.bytes) << k.bytes;
    EXPECT_LT(product, 1u << 31) << k.bytes;
  }
  // The current drive is drive 0; the override is the drive's own.
  const auto current = dos.disk_free(0);
  ASSERT_EQ(current.error, 0);
  EXPECT_EQ(current->free_clusters, 65535);

  // The host's own figure once the override is gone.
  platform::dos_testing::set_free_bytes(dos, drive_c, std::nullopt);
  const auto host_free = dos.disk_free(3);
  ASSERT_EQ(host_free.error, 0);
  const platform::DiskFree& host = *host_free;
  const auto space = fs::space(m.dir('C'));
  const std::uint64_t cluster = 512ull * host.sectors_per_cluster;
  EXPECT_EQ(host.bytes_per_sector, 512);
  EXPECT_TRUE(host.sectors_per_cluster >= 1 && host.sectors_per_cluster <= 64 &&
              (host.sectors_per_cluster & (host.sectors_per_cluster - 1)) == 0)
      << host.sectors_per_cluster;
  EXPECT_LE(host.free_clusters, host.total_clusters);
  const std::uint64_t expected = std::min<std::uint64_t>(space.available / cluster, 65535);
  // The disk may change a little between the two looks.
  EXPECT_NEAR(double(host.free_clusters), double(expected), 64.0);
  EXPECT_EQ(dos.disk_free(27).error, EINVAL);
}

TEST(ProgramDosPath, GivesTheProgramsPathOnItsDriveOrOnADriveOfItsOwn) {
  HeadlessMachine m({'A', 'C'}, 'C');
  m.write_file('C', "Bin/DocMenu", "");
  EXPECT_EQ(platform::program_dos_path((m.dir('C') / "Bin" / "DocMenu").c_str()),
            "C:\\BIN\\DOCMENU");

  const fs::path outside = m.dir('C').parent_path() / "elsewhere";
  fs::create_directories(outside);
  std::ofstream(outside / "docmenu").put('\n');
  EXPECT_EQ(platform::program_dos_path((outside / "docmenu").c_str()), "D:\\DOCMENU");
  EXPECT_EQ(platform::dos().drive_root(3).value_or("?"), outside.string());

  // D: is taken now: the next program outside gets E:.
  const fs::path other = m.dir('C').parent_path() / "other";
  fs::create_directories(other);
  std::ofstream(other / "tool").put('\n');
  EXPECT_EQ(platform::program_dos_path((other / "tool").c_str()), "E:\\TOOL");
  EXPECT_EQ(platform::program_dos_path(""), "");
}

TEST(ProgramDosPath, FindsABareNameOnThePathAsTheShellDid) {
  HeadlessMachine m({'A', 'C'}, 'C');
  // The first PATH directory holds a file of that name without an execute
  // bit: the shell passed over it, and so must we.
  m.write_file('A', "Tools/DOCMENU", "");
  m.write_file('C', "Bin/DOCMENU", "");
  fs::permissions(m.dir('C') / "Bin" / "DOCMENU", fs::perms::owner_all);
  const char* old = std::getenv("PATH");
  const std::string saved = old != nullptr ? old : "";
  const std::string path =
      (m.dir('A') / "Tools").string() + ":" + (m.dir('C') / "Bin").string();
  setenv("PATH", path.c_str(), 1);
  const std::string found = platform::program_dos_path("DOCMENU");
  const std::string missing = platform::program_dos_path("NOSUCH");
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(found, "C:\\BIN\\DOCMENU");
  // Not on PATH: taken from the working directory, which is on no drive.
  EXPECT_NE(missing.find(":\\NOSUCH"), std::string::npos) << missing;
  EXPECT_NE(missing.substr(0, 2), "C:") << missing;
}

}  // namespace
