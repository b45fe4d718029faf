// The install commands: which sections run for which path, the command
// lines they make, and how a failing or malformed command ends them.
#include <gtest/gtest.h>

#include "install/installer_steps.h"
#include "tests/install/installer_fixture.h"

namespace {

using namespace install_testing;

// Writes small scripts, runs `installer::run_install_commands()` on them and compares the result,
// the command log, the screen and the current window with what is expected. A table drives the
// cases about sections and command lines; separate tests look at the screen handling and at an
// unreadable script. The log file outlives a single run, so the table loop deletes it before each
// row.
class InstallCommands : public CommandStepTest {
 protected:
  // Drops the `cls` entry that a run logs for clearing the screen, so rows list only the script's
  // own commands.
  std::vector<std::string> commands_run() { return without_cls(log()); }
};

std::string body_of(int lines) {
  std::string s;
  for (int k = 1; k <= lines; ++k) s += "<REC><" + std::to_string(k) + ">\r\n";
  return s;
}

std::vector<std::string> logged_of(int lines) {
  std::vector<std::string> v;
  for (int k = 1; k <= lines; ++k)
    v.push_back("A:\\> REC C:\\PKG\\ " + std::to_string(k) + " => 0");
  return v;
}

struct CommandRow {
  const char* name;
  std::string sections;  // between the title and the end marker
  std::int16_t result;
  // Compared whole and in order, so an extra, missing or swapped command fails the row.
  std::vector<std::string> log;
};

// In a header the second number picks the path: 1 gives `C:\PKG\`, 2 gives `C:\PKG\DATA\`.
// Sections whose first number is 2 are expected to be skipped here.
TEST_F(InstallCommands, SectionsRunPathByPath) {
  const std::string long_arg(245, 'a');  // 257 characters with REC, the path and blanks
  const CommandRow rows[] = {
      {"command, path and argument",
       crlf({"<<COMAND>><1><1>", "<REC a:\\pkg></s>"}),
       0,
       {"A:\\> REC a:\\pkg C:\\PKG\\ /s => 0"}},
      {"no argument: one blank after the path",
       crlf({"<<COMAND>><1><1>", "<REC>"}),
       0,
       {"A:\\> REC C:\\PKG\\  => 0"}},
      {"an empty argument field",
       crlf({"<<COMAND>><1><1>", "<REC><>"}),
       0,
       {"A:\\> REC C:\\PKG\\  => 0"}},
      {"30 body lines run 25", "<<COMAND>><1><1>\r\n" + body_of(30), 0, logged_of(25)},
      {"path 2 before path 1 in the file runs after it",
       crlf({"<<COMAND>><1><2>", "<REC><two>", "<<COMAND>><1><1>", "<REC><one>"}),
       0,
       {"A:\\> REC C:\\PKG\\ one => 0", "A:\\> REC C:\\PKG\\DATA\\ two => 0"}},
      {"two sections of one path, in file order",
       crlf({"<<COMAND>><1><1>", "<REC><a>", "<<COMAND>><2><1>", "<REC><other>", "<<COMAND>><1><1>",
             "<REC><b>"}),
       0,
       {"A:\\> REC C:\\PKG\\ a => 0", "A:\\> REC C:\\PKG\\ b => 0"}},
      {"the second of three fails: nothing after it",
       crlf({"<<COMAND>><1><1>", "<REC><1>", "<FAIL><2>", "<REC><3>", "<<COMAND>><1><2>",
             "<REC><4>"}),
       1,
       {"A:\\> REC C:\\PKG\\ 1 => 0", "A:\\> FAIL C:\\PKG\\ 2 => 3"}},
      {"an empty section, then the next header",
       crlf({"<<COMAND>><1><1>", "<<COMAND>><1><1>", "<REC><x>"}),
       0,
       {"A:\\> REC C:\\PKG\\ x => 0"}},
      {"a read error while collecting runs none of the section",
       crlf({"<<COMAND>><1><1>", "<REC><1>", "<REC><2>", std::string(300, 'L')}),
       1,
       {}},
      {"a line past 255 characters is refused, not cut",
       crlf({"<<COMAND>><1><1>", "<REC><" + long_arg + ">", "<REC><after>"}),
       1,
       {"A:\\> " + ("REC C:\\PKG\\ " + long_arg).substr(0, 255) +
        " => refused: longer than 255 characters"}},
  };
  for (const CommandRow& r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove(tree / "install.log");
    // The end marker is appended directly, so `sections` must finish with its own line break.
    write_script("Title\r\n" + r.sections + "<<END>>\r\n");
    const std::int16_t window = winlib::current_window();
    EXPECT_EQ(installer::run_install_commands(), r.result);
    EXPECT_EQ(commands_run(), r.log);
    EXPECT_EQ(winlib::current_window(), window) << "the working window is closed";
  }
}

TEST_F(InstallCommands, ScreenIsClearedForTheCommandsAndPutBack) {
  // PAUSE waits for a key on the cleared screen, where the test looks.
  write_script(crlf({"T", "<<COMAND>><1><1>", "<ECHO copying>", "<PAUSE>", "<<END>>"}));
  winlib::open_window(1, 20, 5, 48, 13, 2, 1, 14, 1, 1, 8, 0, 0, 0);
  winlib::print_at(3, 3, "before");
  std::vector<std::string> before;
  for (int y = 1; y <= 25; ++y) before.push_back(disks.console().row_text(y));
  // Set in the key callback; without it the test would pass even if no key was asked for and the
  // checks inside never ran.
  bool looked = false;
  keys({key_enter}, [&](std::size_t) {
    looked = true;
    EXPECT_EQ(row(1), "copying C:\\PKG\\") << "the commands write on a cleared screen";
    // The window starts at row 5 and the text is in its row 3, so it stood on screen row 5 + 3 - 1
    // = 7.
    EXPECT_EQ(row(7).find("before"), std::string::npos);
  });
  EXPECT_EQ(installer::run_install_commands(), 0);
  EXPECT_TRUE(looked);
  for (int y = 1; y <= 25; ++y) EXPECT_EQ(disks.console().row_text(y), before[y - 1]) << y;
  EXPECT_EQ(winlib::current_window(), 1);
  EXPECT_EQ(log(),
            (std::vector<std::string>{"A:\\> cls => 0", "A:\\> ECHO copying C:\\PKG\\  => 0",
                                      "A:\\> PAUSE C:\\PKG\\  => 0"}));
}

TEST_F(InstallCommands, EmptySectionStillSavesClearsAndRestores) {
  write_script(crlf({"T", "<<COMAND>><1><1>", "<<END>>"}));
  EXPECT_EQ(installer::run_install_commands(), 0);
  // Uses the unfiltered `log()`, since `commands_run()` would hide the `cls` expected here.
  EXPECT_EQ(log(), (std::vector<std::string>{"A:\\> cls => 0"}));
}

TEST_F(InstallCommands, ReadErrorRunsNothing) {
  // No script on the disk.
  EXPECT_EQ(installer::run_install_commands(), 1);
  // Not even `cls` is logged: the failure comes before the screen is cleared.
  EXPECT_TRUE(log().empty());
}

}  // namespace
