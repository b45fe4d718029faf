// No DOS path leaves its drive: links that stay beneath a drive's root work,
// links that lead out give EACCES for every file service, the directory
// search and the command interpreter's commands, and a folder outside the
// drives is byte for byte as it was. Run once with openat2's quick way and
// once with the walk alone.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/dos_testing.h"
#include "platform/dos/dos_beneath.h"
#include "platform/dos/dos_files.h"
#include "platform/machine/machine.h"
#include "tests/support/headless_machine.h"
#include "tests/support/tree_snapshot.h"

namespace {

namespace fs = std::filesystem;
using platform::DosFiles;
using testing_support::HeadlessMachine;

// C: holds links in and out; D: is mapped inside C (C:\INSIDE), and the
// folder "outside" lies next to the drives, mapped by none.
class Sandbox : public ::testing::TestWithParam<bool> {
 protected:
  HeadlessMachine m{{'A', 'C'}, 'C'};
  fs::path outside = m.dir('A').parent_path() / "outside";
  fs::path c = m.dir('C');

  void SetUp() override {
    platform::dos_testing::set_quick_open(GetParam());
    fs::create_directories(outside / "sub");
    write(outside / "secret.txt", "secret");
    write(outside / "sub" / "s.txt", "s");
    write(c / "inside" / "in.txt", "inside");
    write(c / "inside" / "deep" / "d.txt", "deep");
    fs::create_directory_symlink("inside", c / "to_inside");
    fs::create_directory_symlink(c / "inside", c / "to_inside_abs");
    fs::create_symlink("inside/in.txt", c / "to_in_file");
    fs::create_symlink("inside/in.txt", c / "link.txt");
    fs::create_directory_symlink("..", c / "inside" / "up");
    fs::create_directory_symlink("../..", c / "inside" / "upup");
    fs::create_directory_symlink(outside, c / "esc");
    fs::create_directory_symlink("../outside", c / "esc_rel");
    fs::create_symlink(outside / "secret.txt", c / "esc_file");
    fs::create_symlink(outside / "new.txt", c / "dangling_out");
    fs::create_symlink("loop_b", c / "loop_a");
    fs::create_symlink("loop_a", c / "loop_b");
    // From D:, C:\INSIDE's parent is outside the drive.
    fs::create_directory_symlink("..", c / "inside" / "to_c");
    platform::dos().map_drive(3, (c / "inside").string());
    before_ = testing_support::tree_snapshot(outside);
  }
  void TearDown() override {
    platform::dos_testing::set_quick_open(true);
    EXPECT_EQ(testing_support::tree_snapshot(outside), before_) << "the folder outside changed";
  }

  static void write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

 private:
  std::vector<std::string> before_;
};

// What an open gives: 0 when the file opened (and, for a read, held what it
// should), else its errno.
int open_result(const char* path, const char* mode, const char* expected = nullptr) {
  errno = 0;
  std::FILE* f = platform::dos().open(path, mode);
  if (f == nullptr) return errno;
  std::string got;
  char buffer[64];
  std::size_t n;
  while (mode[0] == 'r' && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) got.append(buffer, n);
  std::fclose(f);
  return expected == nullptr || got == expected ? 0 : -1;
}

struct Row {
  const char* what;
  std::function<int()> run;
  int expected;
};

TEST_P(Sandbox, FileServicesActInsideOrGiveTheDosError) {
  DosFiles& dos = platform::dos();
  const Row rows[] = {
      // Links that stay inside the drive work as the folders they lead to.
      {"read through a relative folder link",
       [] { return open_result("C:\\TO_INSIDE\\IN.TXT", "rb", "inside"); }, 0},
      {"read through an absolute link inside",
       [] { return open_result("C:\\TO_INSIDE_ABS\\IN.TXT", "rb", "inside"); }, 0},
      {"read a file link", [] { return open_result("C:\\to_in_file", "rb", "inside"); }, 0},
      {"\"..\" in a link that stays inside",
       [] { return open_result("C:\\INSIDE\\UP\\INSIDE\\IN.TXT", "rb", "inside"); }, 0},
      {"update through a link inside",
       [] { return open_result("C:\\TO_INSIDE\\IN.TXT", "r+b"); }, 0},
      {"create through a link inside",
       [&] { return dos.create("C:\\TO_INSIDE\\NEW.TXT").error; }, 0},
      {"make a folder through a link inside",
       [&] { return dos.make_directory("C:\\TO_INSIDE\\NEWDIR").error; }, 0},
      {"length through a link inside",
       [&] { return dos.file_length("C:\\TO_IN_FILE").value_or(-1) == 6 ? 0 : -1; }, 0},
      {"search through a link inside",
       [&] { return dos.find_files("C:\\TO_INSIDE\\IN.*", 0).error; }, 0},
      {"a drive mapped inside another",
       [] { return open_result("D:\\DEEP\\D.TXT", "rb", "deep"); }, 0},

      // Links that lead out of the drive.
      {"read through a folder link out",
       [] { return open_result("C:\\ESC\\SECRET.TXT", "rb"); }, EACCES},
      {"read through a relative link out",
       [] { return open_result("C:\\ESC_REL\\SECRET.TXT", "rb"); }, EACCES},
      {"\"..\" past the root in a link",
       [] { return open_result("C:\\INSIDE\\UPUP\\OUTSIDE\\SECRET.TXT", "rb"); }, EACCES},
      {"read a file link out", [] { return open_result("C:\\ESC_FILE", "rb"); }, EACCES},
      {"update a file link out", [] { return open_result("C:\\ESC_FILE", "r+b"); }, EACCES},
      {"truncate a file link out", [] { return open_result("C:\\ESC_FILE", "wb"); }, EACCES},
      {"append to a file link out", [] { return open_result("C:\\ESC_FILE", "ab"); }, EACCES},
      {"write a new file through a link out",
       [] { return open_result("C:\\ESC\\NEW.TXT", "wb"); }, EACCES},
      {"a dangling link out", [] { return open_result("C:\\DANGLING_OUT", "wb"); }, EACCES},
      {"links that go round", [] { return open_result("C:\\LOOP_A", "rb"); }, ELOOP},
      {"create through a link out", [&] { return dos.create("C:\\ESC\\NEW.TXT").error; }, EACCES},
      {"create over a file link out", [&] { return dos.create("C:\\ESC_FILE").error; }, EACCES},
      {"delete through a link out",
       [&] { return dos.remove("C:\\ESC\\SECRET.TXT").error; }, EACCES},
      {"rename from outside",
       [&] { return dos.rename("C:\\ESC\\SECRET.TXT", "C:\\GOT.TXT").error; }, EACCES},
      {"rename to outside",
       [&] { return dos.rename("C:\\INSIDE\\IN.TXT", "C:\\ESC\\IN.TXT").error; }, EACCES},
      {"make a folder outside",
       [&] { return dos.make_directory("C:\\ESC\\NEWDIR").error; }, EACCES},
      {"remove a folder outside",
       [&] { return dos.remove_directory("C:\\ESC\\SUB").error; }, EACCES},
      {"change to a folder outside", [&] { return dos.change_directory("C:\\ESC").error; }, EACCES},
      {"length of a file outside", [&] { return dos.file_length("C:\\ESC_FILE").error; }, EACCES},
      {"search outside", [&] { return dos.find_files("C:\\ESC\\*.*", 0).error; }, EACCES},
      {"host path outside", [&] { return dos.host_path("C:\\ESC\\SECRET.TXT").error; }, EACCES},
      {"existence outside", [&] { return dos.exists("C:\\ESC\\SECRET.TXT") ? 1 : 0; }, 0},
      {"from D:, its parent through a link",
       [] { return open_result("D:\\TO_C\\TO_INSIDE\\IN.TXT", "rb"); }, EACCES},
      {"from D:, \"..\" stays at D:'s root",
       [] { return open_result("D:\\..\\..\\IN.TXT", "rb", "inside"); }, 0},
  };
  for (const Row& row : rows) EXPECT_EQ(row.run(), row.expected) << row.what;

  // The listing of the root shows the links inside as what they lead to, and
  // none of those that lead out.
  const auto found = dos.find_files("C:\\*.*", platform::attr::directory);
  std::string names;
  for (const auto& f : found.value) names += f.name + " ";
  EXPECT_EQ(names, "INSIDE LINK.TXT TO_IN_~1 TO_INS~1 TO_INS~2 ") << names;
  EXPECT_TRUE(fs::exists(c / "inside" / "NEW.TXT"));
  EXPECT_TRUE(fs::is_directory(c / "inside" / "NEWDIR"));
  EXPECT_EQ(dos.current_directory(3).value_or("?"), "C:\\") << "a failed CD moved nothing";
}

TEST_P(Sandbox, CommandsActInsideOnly) {
  struct CommandRow {
    const char* line;
    bool fails;
  } rows[] = {
      {"TYPE C:\\ESC\\SECRET.TXT", true},
      {"TYPE C:\\ESC_FILE", true},
      {"COPY C:\\ESC\\SECRET.TXT C:\\GOT.TXT", true},
      {"COPY C:\\ESC\\*.* C:\\INSIDE", true},
      {"COPY C:\\INSIDE\\IN.TXT C:\\ESC\\", true},
      {"COPY C:\\INSIDE\\IN.TXT C:\\ESC_FILE", true},
      {"XCOPY C:\\INSIDE C:\\ESC\\ /S", true},
      {"DEL C:\\ESC\\*.*", true},
      {"DEL C:\\ESC\\SECRET.TXT", true},
      {"MD C:\\ESC\\NEW", true},
      {"RD C:\\ESC\\SUB", true},
      {"REN C:\\ESC\\SECRET.TXT X.TXT", true},
      {"CD C:\\ESC", true},
      {"ECHO out > C:\\ESC\\OUT.TXT", true},
      {"ECHO out > C:\\ESC_FILE", true},
      {"TYPE C:\\TO_INSIDE\\IN.TXT", false},
      {"COPY C:\\LINK.TXT C:\\COPY.TXT", false},
  };
  for (const CommandRow& row : rows) {
    m.console().clear_screen();
    const int status = platform::run_command(row.line);
    EXPECT_EQ(status != 0, row.fails) << row.line << ": " << m.console().row_text(1);
    EXPECT_EQ(m.console().dump().find("secret"), std::string::npos) << row.line;
  }
  EXPECT_FALSE(fs::exists(c / "GOT.TXT"));
  EXPECT_EQ(m.read_file('C', "COPY.TXT"), "inside");
}

INSTANTIATE_TEST_SUITE_P(Ways, Sandbox, ::testing::Values(true, false),
                         [](const auto& p) { return p.param ? "openat2" : "walk"; });

// A folder swapped for a link after it was looked up is not followed out:
// each step enters the folder it found, never a path by name.
TEST(SandboxRace, AFolderReplacedByALinkOutIsNotFollowed) {
  HeadlessMachine m{{'C'}, 'C'};
  const fs::path outside = m.dir('C').parent_path() / "outside";
  fs::create_directories(outside);
  fs::create_directories(m.dir('C') / "Work");
  ASSERT_EQ(platform::dos().change_directory("C:\\WORK").error, 0);
  for (bool quick : {true, false}) {
    platform::dos_testing::set_quick_open(quick);
    fs::remove_all(m.dir('C') / "Work");
    fs::create_directory_symlink(outside, m.dir('C') / "Work");
    std::FILE* f = platform::dos().open("NEW.TXT", "wb");
    EXPECT_EQ(f, nullptr) << quick;
    if (f != nullptr) std::fclose(f);
    EXPECT_EQ(platform::dos().create("C:\\WORK\\NEW.TXT").error, EACCES) << quick;
    EXPECT_FALSE(fs::exists(outside / "NEW.TXT")) << quick;
    fs::remove(m.dir('C') / "Work");
    fs::create_directories(m.dir('C') / "Work");
  }
  platform::dos_testing::set_quick_open(true);
}

}  // namespace
