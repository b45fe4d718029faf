// The information files of a mode: which headers are shown, their window and
// title, and how a file that cannot be shown ends the step.
#include <gtest/gtest.h>

#include "install/installer_steps.h"
#include "tests/install/installer_fixture.h"

namespace {

using namespace install_testing;

class InfoFiles : public InstallerTest {
 protected:
  InfoFiles() {
    disks.write_file('A', "ONE.TXT", "first file\r\n");
    disks.write_file('A', "TWO.TXT", "second file\r\n");
    disks.write_file('A', "REMOVE.TXT", "removal notes\r\n");
  }
  // The screen as each key is asked for: row 1 and row 2 of the viewer.
  void watch_keys(std::vector<std::uint16_t> codes) {
    seen.clear();
    keys(codes, [&](std::size_t) { seen.push_back({row(1), row(2), cells(1, 25, 80)}); });
  }
  struct Seen {
    std::string title_row, first_text_row, bottom_row;
  };
  std::vector<Seen> seen;
};

TEST_F(InfoFiles, MatchingHeadersShownInTurnInFreshWindows) {
  write_script(crlf({"T", "<<INFOFILE>><1><First><ONE.TXT>", "<<INFOFILE>><2><Removal><REMOVE.TXT>",
                     "<<INFOFILE>><1><Second><TWO.TXT>", "<<END>>"}));
  watch_keys({key_esc, key_esc});
  const std::int16_t window = winlib::current_window();
  EXPECT_EQ(installer::show_info_files(1), 0);
  ASSERT_EQ(seen.size(), 2u) << "one Esc for each file of mode 1";
  EXPECT_NE(seen[0].title_row.find(" First "), std::string::npos) << seen[0].title_row;
  EXPECT_NE(seen[0].first_text_row.find("first file"), std::string::npos);
  EXPECT_NE(seen[1].title_row.find(" Second "), std::string::npos) << seen[1].title_row;
  EXPECT_NE(seen[1].first_text_row.find("second file"), std::string::npos);
  EXPECT_EQ(seen[1].title_row.find("First"), std::string::npos) << "a fresh window";
  EXPECT_EQ(seen[0].bottom_row.substr(27, 24), " PgUp/PgDn/Home/End ESC ");
  EXPECT_EQ(winlib::current_window(), window) << "window 4 closed again";
}

TEST_F(InfoFiles, TitleIsCentredOnTheTopFrameLine) {
  struct Row {
    const char* name;
    std::string title;
    int blank_before;  // column of the blank before the title
    std::string shown;
  };
  const Row rows[] = {
      {"ten characters from column 36", "Ten chars.", 35, "Ten chars."},
      {"a title past 76 characters is cut to 76", std::string(90, 'T'), 2, std::string(76, 'T')},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    write_script(crlf({"T", "<<INFOFILE>><1><" + r.title + "><ONE.TXT>", "<<END>>"}));
    bool looked = false;
    keys({key_esc}, [&](std::size_t) {
      looked = true;
      EXPECT_EQ(cells(r.blank_before, 1, r.shown.size() + 2), " " + r.shown + " ");
      EXPECT_EQ(disks.console().char_at(1, 1), 0xDA) << "the corners stay";
      EXPECT_EQ(disks.console().char_at(80, 1), 0xBF);
    });
    EXPECT_EQ(installer::show_info_files(1), 0);
    EXPECT_TRUE(looked);
  }
}

TEST_F(InfoFiles, OtherModesAndNoHeaderShowNothing) {
  write_script(crlf({"T", "<<INFOFILE>><2><Removal><REMOVE.TXT>", "<<END>>"}));
  keys({});
  EXPECT_EQ(installer::show_info_files(1), 0);
  EXPECT_EQ(installer::show_info_files(3), 0);
}

TEST_F(InfoFiles, MissingFileEndsTheStepWithoutALaterOne) {
  write_script(crlf({"T", "<<INFOFILE>><1><Gone><GONE.TXT>", "<<INFOFILE>><1><Second><TWO.TXT>",
                     "<<END>>"}));
  const std::string row1 = row(1);
  keys({});  // no key is asked for
  EXPECT_EQ(installer::show_info_files(1), 1);
  EXPECT_EQ(row(1), row1) << "the window opened and closed again";
}

// Headers that lack their fields, or name what is no text file: the step
// ends with its result, never with a window left open or a key waited for
// in vain.
TEST_F(InfoFiles, BrokenHeadersShowNothingOrFail) {
  fs::create_directories(a_dir() / "FOLDER");
  struct Row {
    const char* name;
    std::string header;
    std::int16_t result;
    std::vector<std::uint16_t> keys;  // all of them are used
  };
  const Row rows[] = {
      {"no fields: mode 0 is no mode typed", "<<INFOFILE>>", 0, {}},
      {"the mode alone: no file to show", "<<INFOFILE>><1>", 1, {}},
      {"a title without a file", "<<INFOFILE>><1><Title>", 1, {}},
      {"a folder for a file", "<<INFOFILE>><1><Title><FOLDER>", 1, {}},
      {"text after the fields is ignored", "<<INFOFILE>><1><Title><ONE.TXT> trailing", 0,
       {key_esc}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    write_script(crlf({"T", r.header, "<<INFOFILE>><2><Removal><REMOVE.TXT>", "<<END>>"}));
    const std::int16_t window = winlib::current_window();
    keys(r.keys);
    EXPECT_EQ(installer::show_info_files(1), r.result);
    EXPECT_FALSE(platform::keyboard().source().key_waiting());
    EXPECT_EQ(winlib::current_window(), window) << "window 4 closed again";
  }
}

TEST_F(InfoFiles, ScriptThatCannotBeReadFails) {
  keys({});
  EXPECT_EQ(installer::show_info_files(1), 1);
}

}  // namespace
