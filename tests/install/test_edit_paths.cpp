// The paths dialog on package 1 of the example script (C:\DEMO and DATA,
// labelled Program directory and Data directory), destination C: what it
// shows where, the keys that move between the rows and the question, and
// the directories made after.
#include <gtest/gtest.h>

#include "install/installer_steps.h"
#include "tests/install/installer_fixture.h"

namespace {

using namespace install_testing;

std::vector<std::uint16_t> backspaces(int n) {
  return std::vector<std::uint16_t>(n, key_backspace);
}

class PathsDialog : public InstallerTest {
 protected:
  PathsDialog() {
    write_script(read_fixture("example.sys"));
    st().package_choice = 1;
  }
  // load_paths as the driver calls it, with the working window up.
  void load() {
    ASSERT_EQ(installer::load_paths(), 0);
    installer::open_working_window();
  }
  std::string made(std::size_t k) {
    return std::string(installer::slot_text((*st().created_dirs)[k]));
  }
  std::vector<std::string> dirs_on_c() {
    std::vector<std::string> dirs;
    for (const auto& e : fs::recursive_directory_iterator(c_dir()))
      if (e.is_directory()) dirs.push_back(fs::relative(e.path(), c_dir()).string());
    std::sort(dirs.begin(), dirs.end());
    return dirs;
  }
};

TEST_F(PathsDialog, RowsFieldsAndQuestionWhereTheyBelong) {
  load();
  bool looked = false;
  // Keys: Enter on row 1, End on row 2, Enter, then the question's Enter.
  keys({key_enter, key_end, key_enter, key_enter}, [&](std::size_t k) {
    auto& con = disks.console();
    if (k == 0) {
      // Window 3 from (10, 5) to (70, 10) for two labels.
      EXPECT_EQ(con.char_at(10, 10), 0xC8);
      EXPECT_EQ(cells(29, 5, 20), " Installation Paths ");
      EXPECT_EQ(cells(12, 6, 17), "Program directory");
      EXPECT_EQ(cells(12, 7, 14), "Data directory");
      // w = 17: the paths from window column 23, DATA behind C:\DEMO\ at 31.
      EXPECT_EQ(cells(32, 6, 8), "C:\\DEMO\\");
      EXPECT_EQ(cells(32, 7, 12), "C:\\DEMO\\DATA");
      EXPECT_EQ(con.cursor_column(), 32) << "first field at window column 23";
      EXPECT_EQ(con.cursor_row(), 6);
    } else if (k == 1) {
      EXPECT_EQ(con.cursor_column(), 40) << "second field at window column 31";
      EXPECT_EQ(con.cursor_row(), 7);
    } else if (k == 3) {
      // "Installation paths OK ?" from column 17 of row 5, answer in 42.
      looked = true;
      EXPECT_EQ(cells(26, 9, 23), "Installation paths OK ?");
      EXPECT_EQ(con.char_at(51, 9), 'Y');
    }
  });
  EXPECT_EQ(installer::edit_paths(), 0);
  EXPECT_TRUE(looked);
}

TEST_F(PathsDialog, FieldsEndInTheSameColumn) {
  // Typed past the end of each field: the first holds 33 cells, the second
  // 25. Seen at the question, after the redraw has put back the first
  // path's final backslash (which leaves the second row no room: it is
  // passed over).
  struct Row {
    const char* name;
    std::vector<std::uint16_t> keys;
    std::size_t at_key;
    std::size_t path;
    std::string text;
  };
  const std::vector<std::uint16_t> enter{key_enter};
  const Row rows[] = {
      {"the first field",
       std::vector<std::uint16_t>{key_end, key_backspace} + typed(std::string(40, 'X')) + enter +
           typed("N") + enter + std::vector<std::uint16_t>{key_esc},
       43, 0, "C:\\DEMO" + std::string(26, 'X') + "\\"},
      {"the second field",
       std::vector<std::uint16_t>{key_enter, key_end} + typed(std::string(40, 'Y')) + enter +
           typed("N") + enter + std::vector<std::uint16_t>{key_esc},
       43, 1, "DATA" + std::string(21, 'Y')},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    load();
    bool looked = false;
    keys(r.keys, [&](std::size_t k) {
      if (k != r.at_key) return;
      looked = true;
      EXPECT_EQ(path(r.path), r.text);
    });
    EXPECT_EQ(installer::edit_paths(), 1);
    EXPECT_TRUE(looked);
  }
}

struct DialogRow {
  const char* name;
  std::vector<std::uint16_t> keys;
  std::vector<std::string> existing;  // directories below C before
  std::int16_t result;
  std::vector<std::string> paths;    // path_table after
  std::vector<std::string> created;  // created_dirs after success
  std::vector<std::string> dirs;     // directories below C after
};

TEST_F(PathsDialog, KeysAndTheDirectoriesMade) {
  const std::vector<std::uint16_t> enter{key_enter};
  const DialogRow rows[] = {
      {"Enter through: C:\\DEMO and C:\\DEMO\\DATA made",
       {key_enter, key_enter, key_enter},
       {},
       0,
       {"C:\\DEMO\\", "C:\\DEMO\\DATA\\"},
       {"C:\\DEMO", "DATA"},
       {"DEMO", "DEMO/DATA"}},
      {"Down moves on as Enter does",
       {key_down, key_down, key_enter},
       {},
       0,
       {"C:\\DEMO\\", "C:\\DEMO\\DATA\\"},
       {"C:\\DEMO", "DATA"},
       {"DEMO", "DEMO/DATA"}},
      {"Up on the first row stays there",
       std::vector<std::uint16_t>{key_up, key_end, key_backspace} + typed("X") + enter + enter +
           enter,
       {},
       0,
       {"C:\\DEMOX\\", "C:\\DEMOX\\DATA\\"},
       {"C:\\DEMOX", "DATA"},
       {"DEMOX", "DEMOX/DATA"}},
      {"Up from the second row edits the first again",
       std::vector<std::uint16_t>{key_enter, key_up, key_end, key_backspace} + typed("2") + enter +
           enter + enter,
       {},
       0,
       {"C:\\DEMO2\\", "C:\\DEMO2\\DATA\\"},
       {"C:\\DEMO2", "DATA"},
       {"DEMO2", "DEMO2/DATA"}},
      {"N after editing DATA into LIB brings DATA back",
       std::vector<std::uint16_t>{key_enter, key_end} + backspaces(4) + typed("LIB") + enter +
           typed("N") + enter + enter + enter + enter,
       {},
       0,
       {"C:\\DEMO\\", "C:\\DEMO\\DATA\\"},
       {"C:\\DEMO", "DATA"},
       {"DEMO", "DEMO/DATA"}},
      {"lib\\ gives LIB",
       std::vector<std::uint16_t>{key_enter, key_end} + backspaces(4) + typed("lib\\") + enter +
           enter,
       {},
       0,
       {"C:\\DEMO\\", "C:\\DEMO\\LIB\\"},
       {"C:\\DEMO", "LIB"},
       {"DEMO", "DEMO/LIB"}},
      {"an existing tree is used",
       {key_enter, key_enter, key_enter},
       {"DEMO/DATA"},
       0,
       {"C:\\DEMO\\", "C:\\DEMO\\DATA\\"},
       {"C:\\DEMO", "DATA"},
       {"DEMO", "DEMO/DATA"}},
      {"C:\\NOPARENT\\DEMO cannot be made, and no stray DATA either",
       std::vector<std::uint16_t>{key_end} + backspaces(5) + typed("NOPARENT\\DEMO") + enter +
           enter + enter,
       {},
       1,
       {"C:\\NOPARENT\\DEMO", "DATA"},
       {},
       {}},
      {"Esc on the second row", {key_enter, key_esc}, {}, 1, {"C:\\DEMO\\", "DATA"}, {}, {}},
  };
  for (const DialogRow& r : rows) {
    SCOPED_TRACE(r.name);
    for (const std::string& d : dirs_on_c()) fs::remove_all(c_dir() / d);
    for (const std::string& d : r.existing) fs::create_directories(c_dir() / d);
    for (auto& slot : *st().created_dirs) slot.fill('\0');
    const std::int16_t base = winlib::current_window();
    load();
    keys(r.keys);
    EXPECT_EQ(installer::edit_paths(), r.result);
    for (std::size_t k = 0; k < r.paths.size(); ++k) EXPECT_EQ(path(k), r.paths[k]) << k;
    for (std::size_t k = 0; k < r.created.size(); ++k) EXPECT_EQ(made(k), r.created[k]) << k;
    EXPECT_EQ(dirs_on_c(), r.dirs);
    EXPECT_TRUE(platform::keyboard().source().key_waiting() == false) << "every key was used";
    EXPECT_EQ(platform::dos().current_drive(), 0) << "back on the start drive";
    // Success leaves the working window; Esc closes the dialog; a directory
    // that cannot be made leaves the dialog for the error window over it.
    const bool esc = r.keys.back() == key_esc;
    const std::int16_t left = r.result == 0 ? 4 : esc ? base : 3;
    EXPECT_EQ(winlib::current_window(), left);
    if (left != base) winlib::close_window(left);
  }
}

TEST_F(PathsDialog, NAfterEditingShowsTheOldPathsAgain) {
  load();
  bool looked = false;
  keys(std::vector<std::uint16_t>{key_enter, key_end} + backspaces(4) + typed("LIB") +
           std::vector<std::uint16_t>{key_enter} + typed("N") +
           std::vector<std::uint16_t>{key_enter, key_esc},
       [&](std::size_t k) {
         if (k != 12) return;  // Esc, on the first row again
         looked = true;
         EXPECT_EQ(cells(32, 7, 12), "C:\\DEMO\\DATA");
         EXPECT_EQ(cells(44, 7, 1), std::string(1, '\0')) << "nothing of LIB left behind DATA";
         EXPECT_EQ(cells(26, 9, 23), std::string(23, '\0')) << "the question is cleared";
         EXPECT_EQ(disks.console().cursor_row(), 6);
       });
  EXPECT_EQ(installer::edit_paths(), 1);
  EXPECT_TRUE(looked);
}

TEST_F(PathsDialog, FinalBackslashOfTheFirstPathComesBack) {
  load();
  bool looked = false;
  keys({key_end, key_backspace, key_enter, key_esc}, [&](std::size_t k) {
    if (k != 3) return;
    looked = true;
    EXPECT_EQ(cells(32, 6, 8), "C:\\DEMO\\");
    EXPECT_EQ(cells(32, 7, 12), "C:\\DEMO\\DATA");
  });
  EXPECT_EQ(installer::edit_paths(), 1);
  EXPECT_TRUE(looked);
  EXPECT_EQ(path(0), "C:\\DEMO\\");
}

// The later rows show the first path again at every redraw: after it got
// shorter, nothing of the longer one may stay behind them.
TEST_F(PathsDialog, ShorterFirstPathLeavesNothingBehindTheLaterRows) {
  write_script(crlf({"T", "<<PATH>><1>", "PACKAGE", "DATA", "HELP", "<<LABLE>><1>", "Program",
                     "Data", "Help", "<<END>>"}));
  load();
  bool looked = false;
  keys(std::vector<std::uint16_t>{key_end} + backspaces(6) +
           std::vector<std::uint16_t>{key_enter, key_esc},
       [&](std::size_t k) {
         if (k != 8) return;  // Esc, on the second row
         looked = true;
         // w = 7: the paths from column 22 of rows 6 to 8.
         EXPECT_EQ(cells(22, 6, 7), "C:\\PA\\" + std::string(1, '\0'));
         EXPECT_EQ(cells(22, 8, 11), "C:\\PA\\HELP" + std::string(1, '\0'))
             << "the third row as the directory will be made";
       });
  EXPECT_EQ(installer::edit_paths(), 1);
  EXPECT_TRUE(looked);
}

TEST_F(PathsDialog, PackageWithoutPathsAsksAtOnce) {
  write_script(crlf({"T", "<<MENU>>", "Nothing", "<<END>>"}));
  load();
  ASSERT_EQ(st().path_count, 0);
  winlib::hide_cursor();  // as the package menu leaves it
  bool looked = false;
  keys({key_enter}, [&](std::size_t) {
    looked = true;
    EXPECT_EQ(disks.console().char_at(10, 8), 0xC8) << "window rows 5 to 8";
    EXPECT_EQ(cells(26, 7, 23), "Installation paths OK ?");
    EXPECT_NE(disks.console().cursor_shape(), platform::CursorShape::hidden)
        << "the answer cell shows the cursor";
  });
  EXPECT_EQ(installer::edit_paths(), 0);
  EXPECT_TRUE(looked);
  EXPECT_TRUE(dirs_on_c().empty());
  EXPECT_EQ(path(0), "") << "no slot touched";
}

TEST_F(PathsDialog, LongLabelIsCutAndAPathTooLongForItsFieldIsKeptWhole) {
  const std::string label(60, 'L');
  write_script(
      crlf({"T", "<<PATH>><1>", "DEMO", "DATA", "<<LABLE>><1>", label, "Data", "<<END>>"}));
  load();
  bool looked = false;
  // The label is shown as 49 characters: the first field keeps one cell, too
  // few for C:\DEMO\, and the second row none; both rows are shown cut and
  // passed over, and the question comes at once.
  keys({key_enter}, [&](std::size_t) {
    looked = true;
    EXPECT_EQ(cells(12, 6, 50), std::string(49, 'L') + std::string(1, '\0'));
    EXPECT_EQ(cells(64, 6, 6), "C:\\DEM") << "the path shown up to the frame";
    EXPECT_EQ(disks.console().char_at(70, 6), 0xBA) << "the frame stays whole";
    EXPECT_EQ(disks.console().char_at(70, 7), 0xBA);
    EXPECT_EQ(cells(26, 9, 23), "Installation paths OK ?");
  });
  EXPECT_EQ(installer::edit_paths(), 0);
  EXPECT_TRUE(looked);
  EXPECT_EQ(path(1), "C:\\DEMO\\DATA\\");
  EXPECT_EQ(dirs_on_c(), (std::vector<std::string>{"DEMO", "DEMO/DATA"}));
}

TEST_F(PathsDialog, FewerLabelsThanPathsStillFitTheWindow) {
  write_script(
      crlf({"T", "<<PATH>><1>", "DEMO", "DATA", "HELP", "<<LABLE>><1>", "Program", "<<END>>"}));
  load();
  keys({key_enter, key_enter, key_enter, key_enter}, [&](std::size_t k) {
    if (k != 3) return;
    EXPECT_EQ(disks.console().char_at(10, 11), 0xC8) << "rows for the three paths";
    EXPECT_EQ(cells(26, 10, 23), "Installation paths OK ?");
  });
  EXPECT_EQ(installer::edit_paths(), 0);
  EXPECT_EQ(dirs_on_c(), (std::vector<std::string>{"DEMO", "DEMO/DATA", "DEMO/HELP"}));
}

TEST_F(PathsDialog, ReadErrorInTheLabelScanChangesNothing) {
  load();
  fs::remove(a_dir() / "install.sys");
  keys({});
  EXPECT_EQ(installer::edit_paths(), 1);
  EXPECT_EQ(winlib::current_window(), 4) << "the working window is still up";
  EXPECT_EQ(path(0), "C:\\DEMO");
}

}  // namespace
