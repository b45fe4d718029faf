// The follow-up calls after a success: which lines run, as which command
// lines, and how a failing or malformed call ends them.
#include <gtest/gtest.h>

#include "install/installer_steps.h"
#include "tests/install/installer_fixture.h"

namespace {

using namespace install_testing;

class ChildCalls : public CommandStepTest {
 protected:
  std::vector<std::string> calls() { return lines_of(a_dir() / "CALLS.TXT"); }
};

struct CallRow {
  const char* name;
  std::int16_t mode;
  std::string sections;  // between the title and the end marker
  std::int16_t result;
  std::vector<std::string> log;  // the log lines, in order
  const char* command_line;      // after the step
};

TEST_F(ChildCalls, LinesRunAsTheirCommandLines) {
  const std::string long_command(250, 'X');
  const CallRow rows[] = {
      {"command and path 1", 1, crlf({"<<CHILD>><1><1>", "<REC><1>"}), 0,
       {"A:\\> REC C:\\PKG\\ => 0"}, "REC C:\\PKG\\"},
      {"command alone", 1, crlf({"<<CHILD>><1><1>", "<REC>"}), 0, {"A:\\> REC => 0"}, "REC"},
      {"the mode differs", 2, crlf({"<<CHILD>><1><1>", "<REC><1>"}), 0, {}, ""},
      {"the package differs", 1, crlf({"<<CHILD>><2><1>", "<REC><1>"}), 0, {}, ""},
      {"the second of three fails", 1,
       crlf({"<<CHILD>><1><1>", "<REC><1>", "<FAIL><2>", "<REC><2>"}), 1,
       {"A:\\> REC C:\\PKG\\ => 0", "A:\\> FAIL C:\\PKG\\DATA\\ => 3"}, "FAIL C:\\PKG\\DATA\\"},
      {"every matching section, in file order", 1,
       crlf({"<<CHILD>><1><1>", "<REC><2>", "<<CHILD>><1><2>", "<REC><1>", "<<CHILD>><1><1>",
             "<REC>"}),
       0, {"A:\\> REC C:\\PKG\\DATA\\ => 0", "A:\\> REC => 0"}, "REC"},
      {"an empty section, then the next header", 1,
       crlf({"<<CHILD>><1><1>", "<<CHILD>><1><1>", "<REC><1>"}), 0,
       {"A:\\> REC C:\\PKG\\ => 0"}, "REC C:\\PKG\\"},
      {"a read error ends the calls: those before it have run", 1,
       crlf({"<<CHILD>><1><1>", "<REC><1>", std::string(300, 'L'), "<REC><2>"}), 1,
       {"A:\\> REC C:\\PKG\\ => 0"}, "REC C:\\PKG\\"},
      {"path 3 of a package of two fails unrun", 1,
       crlf({"<<CHILD>><1><1>", "<REC><3>", "<REC><1>"}), 1, {"A:\\> REC => refused: no path 3"},
       "REC"},
      {"path 0 fails unrun", 1, crlf({"<<CHILD>><1><1>", "<REC><0>"}), 1,
       {"A:\\> REC => refused: no path 0"}, "REC"},
      {"path 16 fails unrun", 1, crlf({"<<CHILD>><1><1>", "<REC><16>"}), 1,
       {"A:\\> REC => refused: no path 16"}, "REC"},
      {"a line past 255 characters is refused, not cut", 1,
       crlf({"<<CHILD>><1><1>", "<" + long_command + "><1>"}), 1,
       {"A:\\> " + (long_command + " C:\\P").substr(0, 255) +
        " => refused: longer than 255 characters"},
       ""},
  };
  for (const CallRow& r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove(tree / "install.log");
    fs::remove(a_dir() / "CALLS.TXT");
    st().command_line->fill('\0');
    write_script("Title\r\n" + r.sections + "<<END>>\r\n");
    const std::int16_t window = winlib::current_window();
    EXPECT_EQ(installer::run_child_calls(r.mode), r.result);
    EXPECT_EQ(log(), r.log);
    if (*r.command_line != '\0') {
      EXPECT_EQ(command_line(), r.command_line);
    }
    EXPECT_EQ(winlib::current_window(), window) << "the working window is closed";
  }
}

TEST_F(ChildCalls, CallsReallyRunWithTheHostDirectory) {
  fs::create_directories(c_dir() / "PKG");
  write_script(crlf({"T", "<<CHILD>><1><1>", "<REC><1>", "<REC>", "<<END>>"}));
  EXPECT_EQ(installer::run_child_calls(1), 0);
  EXPECT_EQ(calls(), (std::vector<std::string>{c_dir().string() + "/PKG/", ""}));
}

TEST_F(ChildCalls, ReadErrorFailsAndClosesTheWorkingWindow) {
  // No script on the disk.
  const std::int16_t window = winlib::current_window();
  installer::set_slot(*st().command_line, "C:\\PKG\\A.EXE");  // the deinstallation's last
  EXPECT_EQ(installer::run_child_calls(1), 1);
  EXPECT_EQ(command_line(), "") << "no call to name";
  EXPECT_EQ(winlib::current_window(), window);
  EXPECT_TRUE(log().empty());
}

TEST_F(ChildCalls, NoLogWithoutTheSetting) {
  installer::state().install_log.clear();
  write_script(crlf({"T", "<<CHILD>><1><1>", "<REC><1>", "<<END>>"}));
  EXPECT_EQ(installer::run_child_calls(1), 0);
  EXPECT_EQ(calls().size(), 1u);
  EXPECT_FALSE(fs::exists(tree / "install.log"));
}

}  // namespace
