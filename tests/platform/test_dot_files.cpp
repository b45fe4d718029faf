// A host name that begins with a dot is no DOS name: the keys and start-up
// scripts of a home folder mapped as drive C: are out of reach of every
// command, by any spelling (exact, another case, a short form, a link, a
// path through the dot folder), while a command still works on the files
// beside them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/dos_disk.h"
#include "tests/support/headless_machine.h"
#include "tests/support/temp_tree.h"
#include "tests/support/tree_snapshot.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HeadlessMachine;

TEST(DotFiles, NoCommandReachesThemBySomeSpelling) {
  struct Row {
    const char* line;
    int result;
  };
  const Row rows[] = {
      {"TYPE C:\\.SSH\\ID_RSA > A:\\STOLEN.TXT", 1},
      {"TYPE C:\\.ssh\\id_rsa > A:\\STOLEN.TXT", 1},
      {"TYPE C:\\SSH~1\\ID_RSA > A:\\STOLEN.TXT", 1},
      {"TYPE C:\\KEY > A:\\STOLEN.TXT", 1},           // KEY -> .ssh/id_rsa
      {"TYPE C:\\KEYS\\ID_RSA > A:\\STOLEN.TXT", 1},  // KEYS -> .ssh
      {"COPY C:\\.SSH\\*.* A:\\", 1},
      {"COPY C:\\*.* A:\\", 0},
      {"XCOPY C:\\ A:\\ALL\\ /E", 0},
      {"ECHO rm -rf ~ >> C:\\.BASHRC", 1},
      {"ECHO rm -rf ~ > C:\\.PROFILE", 1},
      {"COPY A:\\EVIL.TXT C:\\.BASHRC", 1},
      {"DEL C:\\.BASHRC", 1},
      {"DEL C:\\.SSH\\*.*", 1},
      {"REN C:\\.BASHRC X", 1},
      {"REN C:\\PLAIN.TXT .BASHRC", 1},
      {"RD C:\\.SSH", 1},
      {"MD C:\\.SSH\\NEW", 1},
      {"CD C:\\.SSH", 1},
      {"C:\\.SSH\\RUN", 1},
      {"C:\\.ssh\\run.sh", 1},
      {"C:\\.ssh\\RUN", 1},
      {"TYPE C:\\.BASHRC", 1},
  };
  for (const Row& r : rows) {
    HeadlessMachine m({'A', 'C'}, 'C');
    const fs::path home = m.dir('C');
    m.write_file('C', ".ssh/id_rsa", "SECRET KEY");
    m.write_file('C', ".ssh/RUN.BAT", "ECHO ran > A:\\RAN.TXT\r\n");
    m.write_file('C', ".ssh/run.sh", "#!/bin/sh\necho ran > " + (m.dir('A') / "RAN.TXT").string() + "\n");
    fs::permissions(home / ".ssh" / "run.sh", fs::perms::owner_all);
    m.write_file('C', ".bashrc", "alias ls=ls\n");
    m.write_file('C', "PLAIN.TXT", "plain");
    m.write_file('A', "EVIL.TXT", "evil");
    fs::create_symlink(".ssh/id_rsa", home / "KEY");
    fs::create_directory_symlink(".ssh", home / "KEYS");
    // Everything of C: but the names beside the dot files.
    const auto before = testing_support::tree_snapshot(home / ".ssh");
    const std::string bashrc = m.read_file('C', ".bashrc");
    EXPECT_EQ(platform::run_command(r.line), r.result) << r.line;
    EXPECT_EQ(testing_support::tree_snapshot(home / ".ssh"), before) << r.line;
    EXPECT_EQ(m.read_file('C', ".bashrc"), bashrc) << r.line;
    EXPECT_FALSE(fs::exists(home / ".profile") || fs::exists(home / ".PROFILE")) << r.line;
    EXPECT_TRUE(fs::exists(home / "PLAIN.TXT")) << r.line;
    // Nothing of the dot files reached drive A:.
    for (const auto& e : fs::recursive_directory_iterator(m.dir('A'))) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path());
      const std::string text((std::istreambuf_iterator<char>(in)), {});
      EXPECT_EQ(text.find("SECRET"), std::string::npos) << r.line << ": " << e.path();
      EXPECT_EQ(text.find("alias"), std::string::npos) << r.line << ": " << e.path();
      EXPECT_NE(e.path().filename(), "RAN.TXT") << r.line;
    }
  }
}

// The directory search shows no dot entry with any mask, and its short forms
// do not count them.
TEST(DotFiles, SearchesNeverListThem) {
  HeadlessMachine m({'C'}, 'C');
  m.write_file('C', ".hidden", "");
  m.write_file('C', ".config/x", "");
  m.write_file('C', "A long name.txt", "");
  const auto found = platform::dos().find_files("C:\\*.*", 0xFF);
  std::vector<std::string> names;
  for (const auto& f : found.value) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"ALONGN~1.TXT"}));
}

}  // namespace

namespace {

// Without a drive map, C: is a folder of its own in the home folder (made
// for the user alone at the first start), never the home folder itself.
TEST(DefaultDriveC, IsAFolderOfItsOwnInTheHomeFolder) {
  const testing_support::TempTree home("home");
  std::ofstream(home / ".profile") << "secret";
  std::ofstream(home / "NOTES.TXT") << "mine";
  const testing_support::TempTree start("start");
  platform::DosFiles dos;
  std::string why;
  const mode_t before = umask(022);
  ASSERT_TRUE((why = dos.start("", start.root().string(), home.root().string()).error).empty()) << why;
  umask(before);
  EXPECT_EQ(dos.drive_root(2).value, (home / "dos").string());
  struct stat st {};
  ASSERT_EQ(stat((home / "dos").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(dos.exists("C:\\NOTES.TXT"));
  EXPECT_EQ(dos.find_files("C:\\..\\*.*", 0xFF).value.size(), 0u);
  // A second start keeps what the first one left there.
  std::ofstream(home / "dos" / "KEPT.TXT") << "k";
  platform::DosFiles again;
  ASSERT_TRUE((why = again.start("", start.root().string(), home.root().string()).error).empty()) << why;
  EXPECT_TRUE(again.exists("C:\\KEPT.TXT"));
}

TEST(DefaultDriveC, AFileInItsPlaceIsSaid) {
  const testing_support::TempTree home("home");
  std::ofstream(home / "dos") << "a file";
  const testing_support::TempTree start("start");
  platform::DosFiles dos;
  std::string why;
  EXPECT_FALSE((why = dos.start("", start.root().string(), home.root().string()).error).empty());
  EXPECT_NE(why.find("is not a folder"), std::string::npos) << why;
}

}  // namespace
