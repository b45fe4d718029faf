// Deinstallation: which files go, which a probe keeps, when it stops, and
// which directories are removed after.
#include <gtest/gtest.h>

#include "install/installer_steps.h"
#include "tests/install/installer_fixture.h"

namespace {

using namespace install_testing;

class RemovePackage : public InstallerTest {
 protected:
  // Package 1 with directory 1 at C:\PKG\ and directory 2 at C:\PKG\DATA\.
  RemovePackage() {
    set_paths({"C:\\PKG\\", "C:\\PKG\\DATA\\"});
    set_created_dirs({"C:\\PKG", "DATA"});
    st().package_choice = 1;
  }
  void lay_out(const std::vector<std::string>& files) {
    fs::create_directories(c_dir() / "PKG" / "DATA");
    for (const std::string& f : files) disks.write_file('C', f, "x");
  }
  // Every file and directory below C:, as "PKG/DATA/USER.CFG" and "PKG/".
  std::vector<std::string> left_on_c() {
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(c_dir())) {
      const std::string rel = fs::relative(e.path(), c_dir()).string();
      if (rel == "win.dat" || rel == "menutemp.dat" || rel == "screen.dat" ||
          rel == ".winlib-swap.lock")
        continue;
      left.push_back(rel + (e.is_directory() ? "/" : ""));
    }
    std::sort(left.begin(), left.end());
    return left;
  }
};

struct RemoveRow {
  const char* name;
  std::string sections;  // between the title and the end marker
  std::vector<std::string> before;
  std::int16_t result;
  std::vector<std::string> after;  // sorted
};

const std::string pass0_nothing = crlf({"<<DFILES>><1><1><0>"});

TEST_F(RemovePackage, ListedFilesGoAndProbesKeep) {
  const std::vector<std::string> none;
  const RemoveRow rows[] = {
      {"pass 0 deletes both, then the empty directories go",
       crlf({"<<DFILES>><1><1><0>", "A.EXE", "B.DAT"}), {"PKG/A.EXE", "PKG/B.DAT"}, 0, none},
      {"B.DAT already gone: A.EXE deleted, failure, directories stay",
       crlf({"<<DFILES>><1><1><0>", "A.EXE", "B.DAT", "<<DFILES>><1><2><0>", "X.DAT"}),
       {"PKG/A.EXE", "PKG/DATA/X.DAT"}, 1, {"PKG/", "PKG/DATA/", "PKG/DATA/X.DAT"}},
      {"the probe finds USER.CFG: SHARED.DAT kept",
       pass0_nothing + crlf({"<<DFILES>><1><1><1>", "<2><USER.CFG>", "<16><SHARED.DAT>"}),
       {"PKG/SHARED.DAT", "PKG/DATA/USER.CFG"}, 0,
       {"PKG/", "PKG/DATA/", "PKG/DATA/USER.CFG", "PKG/SHARED.DAT"}},
      {"the probe finds nothing: SHARED.DAT deleted",
       pass0_nothing + crlf({"<<DFILES>><1><1><1>", "<2><USER.CFG>", "<16><SHARED.DAT>"}),
       {"PKG/SHARED.DAT"}, 0, none},
      {"deletion before the probe: deleted whatever it finds",
       pass0_nothing + crlf({"<<DFILES>><1><1><1>", "<16><SHARED.DAT>", "<2><USER.CFG>"}),
       {"PKG/SHARED.DAT", "PKG/DATA/USER.CFG"}, 0, {"PKG/", "PKG/DATA/", "PKG/DATA/USER.CFG"}},
      {"the keep flag ends with its section",
       pass0_nothing + crlf({"<<DFILES>><1><1><1>", "<2><USER.CFG>", "<<DFILES>><1><1><2>",
                             "<16><SHARED.DAT>"}),
       {"PKG/SHARED.DAT", "PKG/DATA/USER.CFG"}, 0, {"PKG/", "PKG/DATA/", "PKG/DATA/USER.CFG"}},
      {"a wildcard probe", pass0_nothing + crlf({"<<DFILES>><1><1><1>", "<2><*.CFG>",
                                                  "<16><SHARED.DAT>"}),
       {"PKG/SHARED.DAT", "PKG/DATA/USER.CFG"}, 0,
       {"PKG/", "PKG/DATA/", "PKG/DATA/USER.CFG", "PKG/SHARED.DAT"}},
      {"a directory is no file for a probe",
       pass0_nothing + crlf({"<<DFILES>><1><1><1>", "<1><DATA>", "<16><SHARED.DAT>"}),
       {"PKG/SHARED.DAT"}, 0, none},
      {"pass 1 without pass 0 is never processed",
       crlf({"<<DFILES>><1><1><1>", "<16><SHARED.DAT>"}), {"PKG/SHARED.DAT"}, 0,
       {"PKG/", "PKG/SHARED.DAT"}},
      {"pass 1 before pass 0 in the file still runs second",
       crlf({"<<DFILES>><1><1><1>", "<16><B.DAT>", "<<DFILES>><1><1><0>", "A.EXE"}),
       {"PKG/A.EXE", "PKG/B.DAT"}, 0, none},
      {"of two pass-0 sections only the first",
       crlf({"<<DFILES>><1><1><0>", "A.EXE", "<<DFILES>><1><1><0>", "B.DAT"}),
       {"PKG/A.EXE", "PKG/B.DAT"}, 0, {"PKG/", "PKG/B.DAT"}},
      {"a stray file keeps both directories", crlf({"<<DFILES>><1><2><0>", "X.DAT"}),
       {"PKG/DATA/X.DAT", "PKG/DATA/MINE.TXT"}, 0, {"PKG/", "PKG/DATA/", "PKG/DATA/MINE.TXT"}},
      {"all passes of path 1 before path 2",
       crlf({"<<DFILES>><1><2><0>", "X.DAT", "<<DFILES>><1><1><0>", "A.EXE",
             "<<DFILES>><1><1><1>", "<2><X.DAT>", "<16><B.DAT>"}),
       {"PKG/A.EXE", "PKG/B.DAT", "PKG/DATA/X.DAT"}, 0, {"PKG/", "PKG/B.DAT"}},
      {"a header without its pass number is pass 0", crlf({"<<DFILES>><1><1>", "A.EXE"}),
       {"PKG/A.EXE"}, 0, none},
      {"a NUL byte ends the name: the rest of the line is not deleted",
       "<<DFILES>><1><1><0>\r\n" + std::string("A.EXE\0B.DAT", 11) + "\r\n",
       {"PKG/A.EXE", "PKG/B.DAT"}, 0, {"PKG/", "PKG/B.DAT"}},
      {"a deletion line without a name names the directory: it fails",
       pass0_nothing + crlf({"<<DFILES>><1><1><1>", "<16>", "<16><B.DAT>"}),
       {"PKG/B.DAT"}, 1, {"PKG/", "PKG/B.DAT", "PKG/DATA/"}},
      {"a line past 255 bytes fails the read: what came before stays done",
       crlf({"<<DFILES>><1><1><0>", "A.EXE", std::string(300, 'L'), "B.DAT"}),
       {"PKG/A.EXE", "PKG/B.DAT"}, 1, {"PKG/", "PKG/B.DAT", "PKG/DATA/"}},
      {"another package's sections are passed over",
       crlf({"<<DFILES>><2><1><0>", "A.EXE"}), {"PKG/A.EXE"}, 0, {"PKG/", "PKG/A.EXE"}},
  };
  for (const RemoveRow& r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove_all(c_dir() / "PKG");
    lay_out(r.before);
    write_script("Title\r\n" + r.sections + "<<END>>\r\n");
    const std::int16_t window = winlib::current_window();
    EXPECT_EQ(installer::remove_package(), r.result);
    EXPECT_EQ(left_on_c(), r.after);
    EXPECT_EQ(winlib::current_window(), window) << "the working window is gone";
  }
}

// A probe line whose number is no path of the package finds nothing, even
// where the slot past the last path would, read as an empty path, name a file
// in the current directory.
TEST_F(RemovePackage, ProbeOfNoPathFindsNothing) {
  disks.write_file('A', "USER.CFG", "in the current directory");
  for (const char* number : {"0", "3", "15", "17", "-1", "x"}) {
    SCOPED_TRACE(number);
    lay_out({"PKG/SHARED.DAT"});
    write_script(crlf({"T", "<<DFILES>><1><1><0>", "<<DFILES>><1><1><1>",
                       std::string("<") + number + "><USER.CFG>", "<16><SHARED.DAT>", "<<END>>"}));
    EXPECT_EQ(installer::remove_package(), 0);
    EXPECT_FALSE(fs::exists(c_dir() / "PKG" / "SHARED.DAT"));
  }
}

TEST_F(RemovePackage, ReadOnlyFileStopsAndLeavesTheDirectories) {
  lay_out({"PKG/A.EXE", "PKG/B.DAT", "PKG/C.DAT"});
  fs::permissions(c_dir() / "PKG" / "B.DAT", fs::perms::owner_read | fs::perms::group_read);
  write_script(crlf({"T", "<<DFILES>><1><1><0>", "A.EXE", "B.DAT", "C.DAT", "<<END>>"}));
  EXPECT_EQ(installer::remove_package(), 1);
  EXPECT_EQ(left_on_c(), (std::vector<std::string>{"PKG/", "PKG/B.DAT", "PKG/C.DAT", "PKG/DATA/"}));
}

TEST_F(RemovePackage, NameThatWouldNotFitIsRefusedNotCut) {
  // Cut at 255 characters, C:\PKG\ and this name would read C:\PKG\A.EXE.
  const std::string name = "A.EXE" + std::string(255 - 12, ' ') + "X";
  lay_out({"PKG/A.EXE", "PKG/B.DAT"});
  write_script(crlf({"T", "<<DFILES>><1><1><0>", name, "B.DAT", "<<END>>"}));
  EXPECT_EQ(installer::remove_package(), 1);
  EXPECT_TRUE(fs::exists(c_dir() / "PKG" / "A.EXE"));
  EXPECT_TRUE(fs::exists(c_dir() / "PKG" / "B.DAT")) << "nothing after the refused line";
}

TEST_F(RemovePackage, RootIsCurrentAfterAndTheStartIsSelected) {
  lay_out({"PKG/A.EXE"});
  ASSERT_EQ(platform::dos().change_directory("C:\\PKG\\DATA").error, 0);
  write_script(crlf({"T", "<<DFILES>><1><1><0>", "A.EXE", "<<END>>"}));
  EXPECT_EQ(installer::remove_package(), 0);
  EXPECT_FALSE(fs::exists(c_dir() / "PKG"));
  EXPECT_EQ(platform::dos().current_directory(3).value, "C:\\");
  EXPECT_EQ(platform::dos().current_drive(), 0);
  EXPECT_EQ(platform::dos().current_directory(0).value, "A:\\");
}

// When the first directory cannot be entered, its relative names would
// resolve in the drive's current directory: an unrelated empty C:\DATA must
// not be taken for the package's DATA.
TEST_F(RemovePackage, NoRelativeRemovalWhenTheFirstDirectoryCannotBeEntered) {
  set_created_dirs({"C:\\GONE", "DATA"});
  set_paths({"C:\\GONE\\", "C:\\GONE\\DATA\\"});
  fs::create_directories(c_dir() / "DATA");
  write_script(crlf({"T", "<<END>>"}));
  EXPECT_EQ(installer::remove_package(), 0);
  EXPECT_TRUE(fs::is_directory(c_dir() / "DATA"));
}

TEST_F(RemovePackage, ReadErrorFailsAndRemovesNoDirectory) {
  lay_out({});
  // No script at all.
  EXPECT_EQ(installer::remove_package(), 1);
  EXPECT_TRUE(fs::is_directory(c_dir() / "PKG" / "DATA"));
}

TEST_F(RemovePackage, LogListsDeletionsProbesAndDirectories) {
  testing_support::TempTree tree{"install-log"};
  installer::state().install_log = (tree / "install.log").string();
  lay_out({"PKG/A.EXE", "PKG/DATA/USER.CFG", "PKG/SHARED.DAT"});
  write_script(crlf({"T", "<<DFILES>><1><1><0>", "A.EXE", "<<DFILES>><1><1><1>", "<2><USER.CFG>",
                     "<16><SHARED.DAT>", "<<DFILES>><1><2><0>", "USER.CFG", "<<END>>"}));
  EXPECT_EQ(installer::remove_package(), 0);
  EXPECT_EQ(lines_of(tree / "install.log"),
            (std::vector<std::string>{
                "A:\\> DEL C:\\PKG\\A.EXE => 0",
                "A:\\> IF EXIST C:\\PKG\\DATA\\USER.CFG => 0",
                "A:\\> DEL C:\\PKG\\DATA\\USER.CFG => 0",
                "C:\\> CD C:\\PKG => 0",
                "C:\\PKG> RD DATA => 0",
                "C:\\PKG> CD C:\\ => 0",
                "C:\\> RD C:\\PKG => " + std::to_string(ENOTEMPTY),  // SHARED.DAT kept
            }));
}

}  // namespace

namespace {

using namespace install_testing;

// The first directory moved to drive D in the paths dialog: its removal
// happens there, and nothing of the same names on the destination drive goes.
TEST_F(RemovePackage, DirectoriesGoOnTheDriveOfTheFirst) {
  fs::create_directories(disks.dir('D') / "PKG" / "DATA");
  platform::dos().map_drive(3, disks.dir('D').string());
  fs::create_directories(c_dir() / "PKG" / "DATA");
  set_paths({"D:\\PKG\\", "D:\\PKG\\DATA\\"});
  set_created_dirs({"D:\\PKG", "DATA"});
  write_script(crlf({"T", "<<END>>"}));
  EXPECT_EQ(installer::remove_package(), 0);
  EXPECT_FALSE(fs::exists(disks.dir('D') / "PKG"));
  EXPECT_TRUE(fs::is_directory(c_dir() / "PKG" / "DATA"));
  EXPECT_EQ(platform::dos().current_drive(), 0);
}

}  // namespace
