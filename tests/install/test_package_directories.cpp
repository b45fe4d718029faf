// The package's directories made after the paths are confirmed: what is
// made, the full paths the later steps get, and the failures that stop it.
#include <gtest/gtest.h>

#include "install/installer_steps.h"
#include "tests/install/installer_fixture.h"

namespace {

using namespace install_testing;

class PackageDirectories : public InstallerTest {
 protected:
  std::string made(std::size_t k) {
    return std::string(installer::slot_text((*st().created_dirs)[k]));
  }
};

struct DirectoryRow {
  const char* name;
  std::vector<std::string> paths;      // as the dialog leaves them
  std::vector<std::string> existing;   // host directories below C before
  std::vector<std::string> files;      // host files below C before
  std::int16_t result;
  std::vector<std::string> full;       // path_table after
  std::vector<std::string> created;    // created_dirs after success
  std::vector<std::string> dirs_after; // host directories below C after
};

TEST_F(PackageDirectories, MadeWhereMissing) {
  const DirectoryRow rows[] = {
      {"C:\\DEMO and DATA are made", {"C:\\DEMO\\", "DATA"}, {}, {}, 0,
       {"C:\\DEMO\\", "C:\\DEMO\\DATA\\"}, {"C:\\DEMO", "DATA"}, {"DEMO", "DEMO/DATA"}},
      {"lib\\ gives LIB", {"C:\\DEMO\\", "lib\\"}, {}, {}, 0, {"C:\\DEMO\\", "C:\\DEMO\\LIB\\"},
       {"C:\\DEMO", "LIB"}, {"DEMO", "DEMO/LIB"}},
      {"an existing tree is used as it is", {"C:\\DEMO\\", "DATA"}, {"DEMO/DATA"}, {}, 0,
       {"C:\\DEMO\\", "C:\\DEMO\\DATA\\"}, {"C:\\DEMO", "DATA"}, {"DEMO", "DEMO/DATA"}},
      {"the first path without its drive is on the destination", {"\\demo", "DATA"}, {}, {}, 0,
       {"C:\\DEMO\\", "C:\\DEMO\\DATA\\"}, {"C:\\DEMO", "DATA"}, {"DEMO", "DEMO/DATA"}},
      {"C:\\NOPARENT\\DEMO fails and makes no stray DATA", {"C:\\NOPARENT\\demo\\", "lib\\"},
       {}, {}, 1, {"C:\\NOPARENT\\DEMO", "LIB"}, {}, {}},
      {"a file in the way of the first", {"C:\\DEMO\\", "DATA"}, {}, {"DEMO"}, 1, {}, {}, {}},
      {"a file in the way of a later one: the others are still made",
       {"C:\\DEMO\\", "DATA", "HELP"}, {"DEMO"}, {"DEMO/DATA"}, 1, {}, {}, {"DEMO", "DEMO/HELP"}},
      {"the root is no package directory", {"C:\\", "DATA"}, {}, {}, 1, {}, {}, {}},
      {"a full path past 255 characters is refused before anything is made",
       {"C:\\DEMO\\", "DATA", std::string(250, 'L')}, {}, {}, 1, {}, {}, {}},
      // A command line gets these paths: a ">" would send a copy elsewhere,
      // a blank would split the path in two.
      {"a > in the first name is refused before anything is made", {"C:\\PKG>X\\", "DATA"},
       {}, {}, 1, {}, {}, {}},
      {"a blank in a later name is refused before anything is made",
       {"C:\\DEMO\\", "DATA", "MY DOCS"}, {}, {}, 1, {}, {}, {}},
      {"trailing blanks are dropped, as DOS drops them from a name",
       {"C:\\DEMO \\", "DATA ", "HELP\\ "}, {}, {}, 0,
       {"C:\\DEMO\\", "C:\\DEMO\\DATA\\", "C:\\DEMO\\HELP\\"}, {"C:\\DEMO", "DATA", "HELP"},
       {"DEMO", "DEMO/DATA", "DEMO/HELP"}},
      {"a | in a later name is refused too", {"C:\\DEMO\\", "A|B"}, {}, {}, 1, {}, {}, {}},
      {"a drive in a later name is refused", {"C:\\DEMO\\", "D:\\DATA"}, {}, {}, 1, {}, {}, {}},
  };
  for (const DirectoryRow& r : rows) {
    SCOPED_TRACE(r.name);
    for (const auto& e : fs::directory_iterator(c_dir()))
      if (e.is_directory() || e.path().filename() == "DEMO") fs::remove_all(e.path());
    for (const std::string& d : r.existing) fs::create_directories(c_dir() / d);
    for (const std::string& f : r.files) disks.write_file('C', f, "x");
    for (auto& slot : *st().created_dirs) slot.fill('\0');
    std::size_t k = 0;
    for (auto& slot : *st().path_table) slot.fill('\0');
    for (const std::string& p : r.paths) installer::set_slot((*st().path_table)[k++], p);
    st().path_count = static_cast<std::int16_t>(k);

    EXPECT_EQ(installer::make_package_directories(), r.result);
    std::vector<std::string> dirs;
    for (const auto& e : fs::recursive_directory_iterator(c_dir()))
      if (e.is_directory()) dirs.push_back(fs::relative(e.path(), c_dir()).string());
    std::sort(dirs.begin(), dirs.end());
    EXPECT_EQ(dirs, r.dirs_after);
    for (std::size_t i = 0; i < r.full.size(); ++i) EXPECT_EQ(path(i), r.full[i]) << i;
    for (std::size_t i = 0; i < r.created.size(); ++i) EXPECT_EQ(made(i), r.created[i]) << i;
    EXPECT_EQ(platform::dos().current_drive(), 0) << "back on the start drive";
    EXPECT_EQ(platform::dos().current_directory(0).value, "A:\\");
  }
}

// The first path moved to another drive: the directories are made there,
// and the full paths and created_dirs name that drive, so that commands and
// the deinstallation act on the same directories.
TEST_F(PackageDirectories, FirstPathOnAnotherDrive) {
  fs::create_directories(disks.dir('D'));
  platform::dos().map_drive(3, disks.dir('D').string());
  ASSERT_EQ(platform::dos().change_directory("C:\\").error, 0);
  set_paths({"D:\\DEMO\\", "DATA"});
  EXPECT_EQ(installer::make_package_directories(), 0);
  EXPECT_TRUE(fs::is_directory(disks.dir('D') / "DEMO" / "DATA"));
  EXPECT_FALSE(fs::exists(c_dir() / "DATA")) << "nothing on the destination drive";
  EXPECT_EQ(path(0), "D:\\DEMO\\");
  EXPECT_EQ(path(1), "D:\\DEMO\\DATA\\");
  EXPECT_EQ(made(0), "D:\\DEMO");
}

// A relative first path resolves in the drive's current directory, and
// with a deep one its full path would not fit its slot: it is refused, not
// cut into a path that names another directory.
TEST_F(PackageDirectories, FirstPathPastItsSlotIsRefused) {
  std::string deep = "C:";
  fs::path host = c_dir();
  for (int k = 0; k < 28; ++k) {  // a current directory of 254 characters
    deep += "\\DIRNAME1";
    host /= "DIRNAME1";
  }
  fs::create_directories(host);
  ASSERT_EQ(platform::dos().change_directory(deep).error, 0);
  set_paths({"DEMO"});  // alone: no later path's check stands in for its own
  EXPECT_EQ(installer::make_package_directories(), 1);
  EXPECT_FALSE(fs::exists(host / "DEMO"));
  EXPECT_EQ(made(0), "") << "nothing recorded";
}

TEST_F(PackageDirectories, NoPathsMakeNothing) {
  set_paths({});
  EXPECT_EQ(installer::make_package_directories(), 0);
  EXPECT_EQ(path(0), "") << "no slot is touched";
  EXPECT_EQ(made(0), "");
}

TEST_F(PackageDirectories, LogListsTheDirectoriesMade) {
  testing_support::TempTree tree{"install-log"};
  installer::state().install_log = (tree / "install.log").string();
  fs::create_directories(c_dir() / "DEMO" / "DATA");
  set_paths({"C:\\DEMO\\", "DATA", "HELP"});
  EXPECT_EQ(installer::make_package_directories(), 0);
  EXPECT_EQ(lines_of(tree / "install.log"),
            (std::vector<std::string>{"C:\\DEMO> MD HELP => 0"}));
  set_paths({"C:\\NEW\\", "DATA"});
  EXPECT_EQ(installer::make_package_directories(), 0);
  EXPECT_EQ(lines_of(tree / "install.log"),
            (std::vector<std::string>{"C:\\DEMO> MD HELP => 0", "C:\\DEMO> MD C:\\NEW => 0",
                                      "C:\\NEW> MD DATA => 0"}));
}

}  // namespace
