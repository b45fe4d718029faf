// The package menu and the path list: the entries the script lists, the
// number typed, and the paths loaded for the chosen package.
#include <gtest/gtest.h>

#include "install/installer_steps.h"
#include "tests/install/installer_fixture.h"

namespace {

using namespace install_testing;

// The two packages differ in both their first path and their number of paths, so what load_paths
// leaves shows which package was taken: 1 gives DEMO and DATA, 2 gives TOOLS alone.
const std::string two_packages = crlf({
    "Demo Suite 2.1",
    "<<MENU>>",
    "Full installation",
    "Program files only",
    "<<PATH>><1>",
    "DEMO",
    "DATA",
    "<<PATH>><2>",
    "TOOLS",
    "<<END>>",
});

class PackageMenu : public InstallerTest {};

// The last two fields are what load_paths must leave for the chosen package, so a row checks the
// menu and the path list together.
struct ChoiceRow {
  const char* name;
  std::int16_t before;  // package_choice when the menu opens
  std::vector<std::uint16_t> keys;
  std::int16_t chosen;
  const char* first_path;
  std::int16_t path_count;
};

TEST_F(PackageMenu, TypedNumberChoosesThePackageAndItsPaths) {
  write_script(two_packages);
  const ChoiceRow rows[] = {
      {"2 chooses the second", 1, typed("2\r"), 2, "C:\\TOOLS", 1},
      {"Enter keeps the first", 1, {key_enter}, 1, "C:\\DEMO", 2},
      {"5 is past the last entry", 1, typed("5\r"), 1, "C:\\DEMO", 2},
      {"0 is below the first", 1, typed("0\r"), 1, "C:\\DEMO", 2},
      {"-1 is below the first", 1, typed("-1\r"), 1, "C:\\DEMO", 2},
      {"Esc keeps the first choice", 1, {key_esc}, 1, "C:\\DEMO", 2},
      {"Esc keeps an earlier choice", 2, {key_esc}, 2, "C:\\TOOLS", 1},
  };
  for (const ChoiceRow& r : rows) {
    SCOPED_TRACE(r.name);
    // The installer's state lives on from row to row, so the earlier choice is set each time. It
    // matters to the result: Esc keeps 1 in one row and 2 in another.
    st().package_choice = r.before;
    installer::open_working_window();
    keys(r.keys);
    ASSERT_EQ(installer::choose_package(), 0);
    EXPECT_EQ(st().package_choice, r.chosen);
    // load_paths takes no argument: it works from the package_choice that choose_package has just
    // left, so the two must run in this order.
    ASSERT_EQ(installer::load_paths(), 0);
    EXPECT_EQ(st().path_count, r.path_count);
    EXPECT_EQ(path(0), r.first_path);
    EXPECT_EQ(winlib::current_window(), 4) << "the working window is back";
    // The working window is closed so that the next row can open it afresh.
    winlib::close_window(4);
  }
}

TEST_F(PackageMenu, MenuWindowShowsTitleEntriesAndPrompt) {
  write_script(two_packages);
  set_mode("Deinstallation");
  installer::open_working_window();
  // The checks sit in a callback that runs when the menu asks for a key, while its window is still
  // up. Should it never run, they would be skipped silently; this flag turns that into a failure.
  bool looked = false;
  keys({key_enter}, [&](std::size_t) {
    looked = true;
    // Window 3 from (10, 5) to (70, 10): n = 2 entries.
    EXPECT_EQ(disks.console().char_at(10, 5), 0xC9) << "double frame, top left";
    // The bottom row grows with the number of entries: 2 + 8 = 10 here, 15 + 8 = 23 for a full
    // menu and 0 + 8 = 8 for an empty one.
    EXPECT_EQ(disks.console().char_at(10, 10), 0xC8) << "bottom left on row n + 8";
    // " Deinstallation Package " from window column 18, absolute 27.
    EXPECT_EQ(cells(27, 5, 24), " Deinstallation Package ");
    // The window's column 1 is absolute column 10, so the number in column 3 lands on 12 and the
    // entry's text in column 8 on 17.
    EXPECT_EQ(cells(12, 6, 2), "1)");
    EXPECT_EQ(cells(17, 6, 17), "Full installation");
    EXPECT_EQ(cells(12, 7, 2), "2)");
    EXPECT_EQ(cells(17, 7, 18), "Program files only");
    EXPECT_EQ(cells(35, 9, 8), "Choice ?");
  });
  ASSERT_EQ(installer::choose_package(), 0);
  EXPECT_TRUE(looked);
}

TEST_F(PackageMenu, FifteenEntriesReachRow23AndTheSixteenthIsIgnored) {
  std::string script = "Title\r\n<<MENU>>\r\n";
  for (int k = 1; k <= 12; ++k) script += "Entry " + std::to_string(k) + "\r\n";
  script += "<<PATH>><16>\r\nX\r\n<<MENU>>\r\n";  // a later section adds its lines
  // Entries 13 to 17 bring the script to seventeen. The first fifteen are taken across both
  // sections, and 16 and 17 are passed over.
  for (int k = 13; k <= 17; ++k) script += "Entry " + std::to_string(k) + "\r\n";
  write_script(script + "<<END>>\r\n");
  installer::open_working_window();
  // The number typed names an entry that the script has but the menu does not, so it must be
  // treated as out of range.
  keys(typed("16\r"), [&](std::size_t) {
    EXPECT_EQ(disks.console().char_at(10, 23), 0xC8) << "bottom frame on row 23";
    // Entry 15 on window row 16: absolute row 20, its number from column 3.
    EXPECT_EQ(cells(12, 20, 3), "15)");
    EXPECT_EQ(cells(17, 20, 8), "Entry 15");
    EXPECT_EQ(cells(35, 22, 8), "Choice ?");
  });
  ASSERT_EQ(installer::choose_package(), 0);
  EXPECT_EQ(st().package_choice, 1) << "16 is past the fifteen entries taken";
  // The table counts from 0, so index 14 is the fifteenth and last entry taken.
  EXPECT_EQ(installer::slot_text((*st().menu_entries)[14]), "Entry 15");
}

TEST_F(PackageMenu, EntryOverTheSlotIsCutAndShownWithinTheFrame) {
  const std::string long_entry(120, 'x');
  write_script(crlf({"T", "<<MENU>>", long_entry, "<<END>>"}));
  installer::open_working_window();
  keys({key_enter}, [&](std::size_t) {
    // Text starting in column 17 has 53 columns, 17 to 69, before the right frame in column 70.
    EXPECT_EQ(cells(17, 6, 53), std::string(53, 'x'));
    EXPECT_EQ(disks.console().char_at(70, 6), 0xBA) << "the frame stays whole";
    EXPECT_EQ(cells(11, 7, 59).find('x'), std::string::npos) << "nothing wrapped onto the next row";
  });
  ASSERT_EQ(installer::choose_package(), 0);
  // The slot keeps 79 of the 120 characters, more than the 53 shown: storing and drawing cut the
  // entry separately.
  EXPECT_EQ(installer::slot_text((*st().menu_entries)[0]), std::string(79, 'x'));
}

TEST_F(PackageMenu, EmptyMenuChoosesTheFirstPackage) {
  write_script(crlf({"T", "<<PATH>><1>", "ONLY", "<<END>>"}));
  installer::open_working_window();
  // An earlier choice of 2 is set on purpose: with no entries it must not survive, and neither
  // must the 3 that is typed.
  st().package_choice = 2;
  keys(typed("3\r"), [&](std::size_t) {
    EXPECT_EQ(disks.console().char_at(10, 8), 0xC8) << "rows 5 to 8";
  });
  ASSERT_EQ(installer::choose_package(), 0);
  EXPECT_EQ(st().package_choice, 1);
}

TEST_F(PackageMenu, ReadErrorEndsTheMenuBeforeAnyWindow) {
  // No install.sys at all.
  installer::open_working_window();
  // No keys are supplied, because the failed read must end the call before the menu asks for one.
  keys({});
  EXPECT_EQ(installer::choose_package(), 1);
  EXPECT_EQ(winlib::current_window(), 4) << "the working window is still up";
}

class PathList : public InstallerTest {};

// An empty list of paths is expected both when the package has no section and when a path is
// refused; result tells the two apart, 0 for the first and 1 for the second.
struct PathRow {
  const char* name;
  const char* dest_drive;
  std::string script;
  std::int16_t package;
  std::int16_t result;
  std::vector<std::string> paths;
};

TEST_F(PathList, PathsOfTheChosenPackage) {
  std::string two_sections = "T\r\n<<PATH>><1>\r\n";
  for (int k = 1; k <= 10; ++k) two_sections += "ONE" + std::to_string(k) + "\r\n";
  two_sections += "<<PATH>><1>\r\n";
  for (int k = 1; k <= 10; ++k) two_sections += "TWO" + std::to_string(k) + "\r\n";
  two_sections += "<<END>>\r\n";
  // The two sections hold twenty paths, of which fifteen are kept: all ten of the first and five
  // of the second. The first path alone gets the drive and the root in front of it.
  std::vector<std::string> fifteen{"C:\\ONE1"};
  for (int k = 2; k <= 10; ++k) fifteen.push_back("ONE" + std::to_string(k));
  for (int k = 1; k <= 5; ++k) fifteen.push_back("TWO" + std::to_string(k));

  // The last two rows sit on either side of the 255 limit. A later path of 255 characters is
  // stored as it stands, while a first path of 253 becomes 256 with "C:\" in front and is refused.
  const PathRow rows[] = {
      {"DEMO and DATA on C", "C:", two_packages, 1, 0, {"C:\\DEMO", "DATA"}},
      {"a single letter gets its colon", "C", two_packages, 1, 0, {"C:\\DEMO", "DATA"}},
      {"A as typed, UTIL\\DEMO", "A", crlf({"T", "<<PATH>><1>", "UTIL\\DEMO", "<<END>>"}), 1, 0,
       {"A:\\UTIL\\DEMO"}},
      {"two sections of ten give fifteen", "C:", two_sections, 1, 0, fifteen},
      {"no section for the package", "C:", two_packages, 3, 0, {}},
      {"a later path fills its slot", "C:",
       crlf({"T", "<<PATH>><1>", "DEMO", std::string(255, 'D'), "<<END>>"}), 1, 0,
       {"C:\\DEMO", std::string(255, 'D')}},
      {"the first path with its drive past 255 is refused, not cut", "C:",
       crlf({"T", "<<PATH>><1>", std::string(253, 'D'), "<<END>>"}), 1, 1, {}},
  };
  for (const PathRow& r : rows) {
    SCOPED_TRACE(r.name);
    write_script(r.script);
    installer::set_slot(st().dest_drive, r.dest_drive);
    st().package_choice = r.package;
    EXPECT_EQ(installer::load_paths(), r.result);
    // The count is asserted, not just expected, since the loop below reads that many slots.
    ASSERT_EQ(st().path_count, static_cast<std::int16_t>(r.paths.size()));
    for (std::size_t k = 0; k < r.paths.size(); ++k) EXPECT_EQ(path(k), r.paths[k]) << k;
    // With fifteen paths the table is full and there is no slot after the last one to look at.
    if (r.paths.size() < installer::path_slots) {
      EXPECT_EQ(path(r.paths.size()), "") << "the slot after the last is clear";
    }
  }
}

}  // namespace
