// The commands of the interpreter's own session: COMMAND /C and %COMSPEC%
// /C, CTTY, BREAK, VERIFY, VER, LH/LOADHIGH and TRUENAME. Each row gives the
// disks before, the lines run, the result, the disks after and the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/command_cases.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Case;
using testing_support::run_cases;
using testing_support::with;

const std::vector<std::string> none = {};
const std::string exit_with = "C:EXITWITH=#!/bin/sh\necho said $1\nexit \"$1\"\n";
void exit_with_runs(platform::DosFiles& dos) {
  fs::permissions(*dos.host_path("C:\\EXITWITH"), fs::perms::owner_exec, fs::perm_options::add);
}

TEST(CommandShell, RunsALineThroughTheInterpreter) {
  const std::vector<std::string> inner = {"C:IN.BAT=@SET X=inner\r\n@ECHO [%X%]\r\n@EXIT\r\n"};
  const std::vector<std::string> outer = with(
      inner, {"C:OUT.BAT=@ECHO OFF\r\nSET X=outer\r\n%COMSPEC% /C IN\r\nECHO [%X%] back\r\n"});
  run_cases({
      {"COMMAND /C", none, {"COMMAND /C MD C:\\X"}, 0, {"C:X\\"}, ""},
      {"COMMAND.COM with a path and switches", none, {"C:\\DOS\\COMMAND.COM C:\\ /E:2048 /c ECHO hi"},
       0, none, "hi"},
      {"its result", none, {"COMMAND /C MD C:\\"}, 1, none, "Unable to create directory"},
      {"%COMSPEC% /C in a batch file: SET and EXIT stay inside", outer, {"OUT"}, 0, outer,
       "[inner]\n[outer] back"},
      {"without /C", none, {"COMMAND"}, 1, none,
       "COMMAND without /C: no second interpreter to start"},
  });
}

TEST(CttyCommand, SendsTheConsoleToNulAndBack) {
  const std::vector<std::string> quiet = {
      "C:Q.BAT=@ECHO OFF\r\nCTTY NUL\r\nECHO hidden\r\nMD C:\\\r\nCTTY CON\r\nECHO shown\r\n"};
  run_cases({
      {"output and messages hidden until CTTY CON", quiet, {"Q"}, 1, quiet, "shown"},
      {"PAUSE reads NUL", none, {"CTTY NUL", "ECHO x"}, 0, none, "x"},
      {"a redirection of the line still holds", with({exit_with}, {"C:P.BAT=@CTTY NUL\r\n@EXITWITH 4\r\n"}),
       {"P > C:\\OUT"}, 4, with({exit_with}, {"C:P.BAT=@CTTY NUL\r\n@EXITWITH 4\r\n", "C:OUT=said 4\n"}),
       "", "", {}, exit_with_runs, 4},
      {"the next command line is on the console", none, {"CTTY NUL", "ECHO back"}, 0, none,
       "back"},
      {"another device", none, {"CTTY AUX"}, 1, none, "Invalid device"},
  });
}

// A host program started under CTTY NUL gets NUL as its output, not the
// terminal (here: this test's standard output).
TEST(CttyCommand, AProgramsOutputGoesToNul) {
  testing_support::HeadlessMachine m({'C'}, 'C');
  m.write_file('C', "EXITWITH", exit_with.substr(std::string("C:EXITWITH=").size()));
  exit_with_runs(platform::dos());
  m.write_file('C', "P.BAT", "@CTTY NUL\r\n@EXITWITH 4\r\n@CTTY CON\r\n@EXITWITH 5\r\n");
  ::testing::internal::CaptureStdout();
  const int result = platform::run_command("P");
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, 5);
  EXPECT_EQ(printed, "said 5\n");
}

TEST(SessionCommands, BreakVerifyVerLoadhighTruename) {
  run_cases({
      {"BREAK", none, {"BREAK", "BREAK ON", "BREAK", "break off", "BREAK"}, 0, none,
       "BREAK is off\nBREAK is on\nBREAK is off"},
      {"VERIFY", none, {"VERIFY ON", "VERIFY"}, 0, none, "VERIFY is on"},
      {"BREAK of something else", none, {"BREAK MAYBE"}, 1, none, "Must specify ON or OFF"},
      {"VER", none, {"VER"}, 0, none, "\nDOS Version 5.00"},
      {"LH runs the program", {exit_with}, {"LH /L:1,1000 EXITWITH 3 > C:\\OUT"}, 3,
       {exit_with, "C:OUT=said 3\n"}, "", "", {}, exit_with_runs, 3},
      {"LOADHIGH of a command", none, {"LOADHIGH MD C:\\X"}, 0, {"C:X\\"}, ""},
      {"LH alone", none, {"LH"}, 1, none, "Required parameter missing"},
      {"TRUENAME", {"C:DEMO\\"}, {"CD DEMO", "TRUENAME ..\\a\\b.txt", "TRUENAME"}, 0,
       {"C:DEMO\\"}, "C:\\A\\B.TXT\nC:\\DEMO"},
      {"TRUENAME of a drive that is not there", none, {"TRUENAME Q:X"}, 1, none,
       "Invalid drive"},
  });
}

}  // namespace
