// Batch files: found as programs are, their lines run in turn with their
// parameters, echo, labels, tests and calls; each row gives the disks
// before, the lines run, the result, the disks after and the screen.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell/batch_file.h"
#include "tests/support/command_cases.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Case;
using testing_support::HeadlessMachine;
using testing_support::run_cases;
using testing_support::with;

const std::vector<std::string> prog = {"A:PROG\\", "A:PROG\\A.TXT=aaa", "A:PROG\\B.DAT=bb"};

// A batch file on C: and the files of prog.
std::vector<std::string> batch(const std::string& name, const std::string& text) {
  return with(prog, {"C:" + name + "=" + text});
}

TEST(BatchParameters, PutInAsDosPutsThemIn) {
  const std::vector<std::string> params = {"SETUP", "C:\\PKG\\", "two"};
  struct Row {
    const char* line;
    const char* expanded;
  } rows[] = {
      {"COPY A:\\X %1", "COPY A:\\X C:\\PKG\\"},
      {"%0 %2%2 [%3] [%9]", "SETUP twotwo [] []"},
      {"100%% done", "100% done"},
      {"50% off", "50 off"},          // a lone % is dropped
      {"[%PATH%]", "[]"},             // no environment
      {"%WINDIR", "WINDIR"},
      {"end %", "end "},
      {"%%1 is not a parameter", "%1 is not a parameter"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(platform::expand_parameters(r.line, params), r.expanded) << r.line;
}

TEST(BatchFile, RunsItsLinesInTurnWithItsParameters) {
  const auto setup = batch("SETUP.BAT",
                           "@ECHO OFF\r\nMD C:\\DEMO\r\nCOPY A:\\PROG\\*.* C:\\DEMO\r\n");
  const auto args = batch("ARGS.BAT",
                          "@ECHO OFF\r\nECHO %0 [%1] [%2] [%9]\r\nSHIFT\r\nECHO %0 %1 100%%\r\n");
  run_cases({
      {"a batch that copies", setup, {"SETUP"}, 0,
       with(setup, {"C:DEMO\\", "C:DEMO\\A.TXT=aaa", "C:DEMO\\B.DAT=bb"}),
       "A:\\PROG\\A.TXT\nA:\\PROG\\B.DAT\n        2 File(s) copied"},
      {"named with its extension and a path", setup, {"A:", "c:\\setup.bat"}, 0,
       with(setup, {"C:DEMO\\", "C:DEMO\\A.TXT=aaa", "C:DEMO\\B.DAT=bb"}),
       "A:\\PROG\\A.TXT\nA:\\PROG\\B.DAT\n        2 File(s) copied"},
      {"a host name in another case", with(prog, {"C:Setup.Bat=@ECHO found\r\n"}), {"setup"}, 0,
       with(prog, {"C:Setup.Bat=@ECHO found\r\n"}), "found"},
      {"%0-%9, SHIFT and %%", args, {"args one two"}, 0, args,
       "args [one] [two] []\none two 100%"},
      {"lines ending in LF alone", batch("LF.BAT", "@ECHO one\n@ECHO two\n"), {"LF"}, 0,
       batch("LF.BAT", "@ECHO one\n@ECHO two\n"), "one\ntwo"},
      {"a last line without an end", batch("NOEND.BAT", "@ECHO last"), {"NOEND"}, 0,
       batch("NOEND.BAT", "@ECHO last"), "last"},
      {"Ctrl+Z ends the file", batch("Z.BAT", "@ECHO before\r\n\x1A@ECHO after\r\n"), {"Z"}, 0,
       batch("Z.BAT", "@ECHO before\r\n\x1A@ECHO after\r\n"), "before"},
      {"read on after a CD and a drive switch", batch("MOVE.BAT", "@CD \\DEMO\r\nA:\r\n@CD\r\n"),
       {"MD C:\\DEMO", "C:\\MOVE"}, 0, with(batch("MOVE.BAT", "@CD \\DEMO\r\nA:\r\n@CD\r\n"),
                                          {"C:DEMO\\"}),
       "\nC:\\DEMO>A:\nA:\\"},
      {"its output redirected as a whole", setup, {"SETUP > C:\\LOG"}, 0,
       with(setup, {"C:DEMO\\", "C:DEMO\\A.TXT=aaa", "C:DEMO\\B.DAT=bb",
                    "C:LOG=A:\\PROG\\A.TXT\r\nA:\\PROG\\B.DAT\r\n        2 File(s) copied\r\n"}),
       ""},
      {"a line redirected on its own", batch("LOG.BAT", "@ECHO one >> C:\\LOG\r\n@ECHO two\r\n"),
       {"LOG"}, 0, with(batch("LOG.BAT", "@ECHO one >> C:\\LOG\r\n@ECHO two\r\n"),
                        {"C:LOG=one \r\n"}),
       "two"},
  });
}

TEST(BatchFile, EchoesItsLinesUntilEchoOff) {
  const auto shown = batch("SHOWN.BAT", "ECHO hi\r\n@ECHO quiet\r\nECHO OFF\r\nECHO after\r\n");
  run_cases({
      {"each line shown after the prompt, @ lines not", shown, {"SHOWN"}, 0, shown,
       "\nC:\\>ECHO hi\nhi\nquiet\n\nC:\\>ECHO OFF\nafter"},
      {"ECHO OFF ends with the batch file", batch("OFF.BAT", "@ECHO OFF\r\n"), {"OFF", "ECHO"},
       0, batch("OFF.BAT", "@ECHO OFF\r\n"), "ECHO is on"},
  });
}

TEST(BatchFile, GotoJumpsToItsLabel) {
  const auto jump = batch("JUMP.BAT",
                          "@ECHO OFF\r\nGOTO skip\r\nECHO not shown\r\n:skip\r\nECHO shown\r\n");
  const auto loop = batch("LOOP.BAT",
                          "@ECHO OFF\r\n:again\r\nIF EXIST C:\\DEMO\\NUL GOTO done\r\nMD C:\\DEMO\r\n"
                          "GOTO again\r\n:done\r\nECHO made\r\n");
  const auto lost = batch("LOST.BAT", "@ECHO OFF\r\nGOTO nowhere\r\nECHO not shown\r\n");
  const auto longer = batch("LONG.BAT", "@GOTO LONGLABEL9\r\n@ECHO no\r\n:longlabel\r\n@ECHO yes\r\n");
  run_cases({
      {"forward", jump, {"JUMP"}, 0, jump, "shown"},
      {"backward, as a loop", loop, {"LOOP"}, 0, with(loop, {"C:DEMO\\"}), "made"},
      {"a label that is not there ends the batch", lost, {"LOST"}, 1, lost, "Label not found"},
      {"eight characters of a label count", longer, {"LONG"}, 0, longer, "yes"},
  });
}

TEST(BatchFile, IfTestsFilesErrorLevelsAndText) {
  const auto exist = batch("EXIST.BAT",
                           "@ECHO OFF\r\nIF EXIST A:\\PROG\\A.TXT ECHO file\r\n"
                           "IF NOT EXIST A:\\PROG\\NONE ECHO no file\r\n"
                           "IF EXIST A:\\PROG\\*.DAT ECHO pattern\r\n"
                           "IF EXIST A:\\PROG\\NUL ECHO directory\r\n"
                           "IF EXIST A:\\NODIR\\NUL ECHO wrong\r\nIF EXIST A:\\PROG ECHO wrong\r\n");
  // COPY's failure is the line's result, not an error level: that only
  // programs set.
  const auto level = batch("LEVEL.BAT",
                           "@ECHO OFF\r\nCOPY A:\\NONE C:\\\r\nIF ERRORLEVEL 1 ECHO wrong\r\n"
                           "IF NOT ERRORLEVEL 1 ECHO still 0\r\n");
  const auto text = batch("TEXT.BAT",
                          "@ECHO OFF\r\nIF \"%1\"==\"\" ECHO no parameter\r\nIF %1==x ECHO x\r\n"
                          "IF NOT %1==X ECHO case counts\r\nIF %1 == x ECHO blanks\r\n");
  const auto bad = batch("BAD.BAT", "@IF ERRORLEVEL x ECHO no\r\n@ECHO next\r\n");
  run_cases({
      {"IF [NOT] EXIST", exist, {"EXIST"}, 0, exist, "file\nno file\npattern\ndirectory"},
      {"IF [NOT] ERRORLEVEL after a failed COPY", level, {"LEVEL"}, 1, level,
       "File not found\n        0 File(s) copied\nstill 0"},
      {"IF [NOT] a==b", text, {"TEXT x"}, 0, text, "x\ncase counts\nblanks"},
      {"an empty parameter in quotes", text, {"TEXT"}, 1, text,
       "no parameter\nSyntax error\nSyntax error\nSyntax error"},
      {"a bad test is a syntax error; the batch goes on", bad, {"BAD"}, 1, bad,
       "Syntax error\nnext"},
      {"IF on a line of its own", prog, {"IF EXIST A:\\PROG\\A.TXT MD C:\\YES"}, 0,
       with(prog, {"C:YES\\"}), ""},
      {"IF with nothing to run", prog, {"IF EXIST A:\\PROG\\A.TXT"}, 0, prog, ""},
      {"IF [NOT] EXIST of a quoted name with a blank", {"A:MY DIR\\A.TXT=a"},
       {"IF EXIST \"A:\\MY DIR\\A.TXT\" ECHO yes",
        "IF NOT EXIST \"A:\\MY DIR\\A.TXT\" ECHO wrong"},
       0, {"A:MY DIR\\", "A:MY DIR\\A.TXT=a"}, "yes"},
  });
}

TEST(BatchFile, CallComesBackAndANamedBatchTakesOver) {
  const auto sub = with(prog, {"C:SUB.BAT=ECHO in sub %1\r\n"});
  const auto call = with(sub, {"C:MAIN.BAT=@ECHO OFF\r\nCALL SUB one\r\nECHO back\r\n"});
  const auto chain = with(sub, {"C:MAIN.BAT=@ECHO OFF\r\nSUB two\r\nECHO not shown\r\n"});
  const auto self = batch("SELF.BAT", "@CALL SELF\r\n");
  run_cases({
      {"CALL", call, {"MAIN"}, 0, call, "in sub one\nback"},
      {"without CALL", chain, {"MAIN"}, 0, chain, "in sub two"},
      {"CALL of a command that is no batch file", prog, {"CALL MD C:\\X"}, 0,
       with(prog, {"C:X\\"}), ""},
      {"a batch that calls itself stops", self, {"SELF"}, 1, self,
       "Batch files nested too deeply"},
  });
}

TEST(BatchFile, EndsWithTheResultOfItsLastCommand) {
  const auto fails = batch("F.BAT", "@COPY A:\\NONE C:\\\r\n");
  const auto then_echo = batch("E.BAT", "@MD C:\\X\r\n@MD C:\\X\r\n@ECHO done\r\n@REM\r\n");
  const auto recovers = batch("R.BAT", "@MD C:\\X\r\n@MD C:\\X\r\n@MD C:\\Y\r\n");
  const auto missing = batch("GONE.BAT", "@DEL C:\\GONE.BAT\r\n@ECHO not shown\r\n");
  const auto too_long = batch("L.BAT", "@ECHO %1%1%1\r\n@MD C:\\NOT\r\n");
  run_cases({
      {"a failed copy", fails, {"F"}, 1, fails, "File not found\n        0 File(s) copied"},
      {"ECHO and REM after a failure leave it", then_echo, {"E"}, 1, with(then_echo, {"C:X\\"}),
       "Unable to create directory\ndone"},
      {"a later success replaces it", recovers, {"R"}, 0, with(recovers, {"C:X\\", "C:Y\\"}),
       "Unable to create directory"},
      {"a batch file that deletes itself", missing, {"GONE"}, 1, prog, "Batch file missing"},
      {"a line too long once its parameters are in", too_long, {"L " + std::string(90, 'p')}, 1,
       too_long, "Command line too long"},
      {"a blank batch file: each empty line echoed as a bare prompt",
       batch("EMPTY.BAT", "\r\n  \r\n"), {"EMPTY"}, 0, batch("EMPTY.BAT", "\r\n  \r\n"),
       "\nC:\\>\n\nC:\\>"},
  });
}

TEST(BatchFile, ReturnsTheStatusOfAProgramItRuns) {
  HeadlessMachine m({'C'}, 'C');
  const fs::path exit_with = fs::path(WINLIB_SOURCE_DIR) / "tests" / "fixtures" / "exit_with.sh";
  fs::copy_file(exit_with, m.dir('C') / "EXITWITH");
  m.write_file('C', "RUN.BAT", "@EXITWITH %1\r\n@IF ERRORLEVEL 7 ECHO seven or more\r\n");
  m.console().clear_screen();
  EXPECT_EQ(platform::run_command("RUN 7"), 7);
  EXPECT_EQ(platform::run_command("RUN 6"), 6);
  EXPECT_EQ(testing_support::screen_text(m.console()), "seven or more");
}

TEST(BatchFile, PauseTakesAKey) {
  const auto pause = batch("P.BAT", "@PAUSE\r\n@ECHO on we go\r\n");
  run_cases({{"PAUSE", pause, {"P"}, 0, pause, "Press any key to continue . . .\non we go", "x"}});
}

// PAUSE reads the console as DOS does: Ctrl+C there ends the run as SIGINT
// would. (In a batch file the check before its line takes a Ctrl+C typed
// ahead; see below.)
TEST(BatchFileDeathTest, CtrlCAtPauseEndsTheRun) {
  // Made here, so that the drive goes with this process when the test ends.
  HeadlessMachine m({'C'}, 'C');
  m.keys().push(platform::key::ctrl_c);
  EXPECT_EXIT(
      {
        platform::run_command("PAUSE");
        platform::run_command("MD C:\\NOT");
        std::_Exit(121);
      },
      ::testing::ExitedWithCode(128 + SIGINT), "");
  EXPECT_FALSE(fs::exists(m.dir('C') / "NOT"));
}

// Between two lines a waiting Ctrl+C asks DOS's question; Y ends the batch
// job with the batch files that called it, N goes on. Other keys stay for
// the commands that read them.
TEST(BatchFile, CtrlCBetweenLinesAsksWhetherToEndTheBatchJob) {
  const auto loop = batch("LOOP.BAT", ":top\r\nGOTO top\r\n");
  const auto two = batch("TWO.BAT", "@ECHO one\r\n@ECHO two\r\n");
  const auto paused = batch("P.BAT", "@ECHO one\r\n@PAUSE\r\n@ECHO two\r\n");
  const auto called =
      with(prog, {"C:OUTER.BAT=@CALL INNER\r\n@MD C:\\AFTER\r\n",
                  "C:INNER.BAT=@PAUSE\r\n:top\r\nGOTO top\r\n"});
  const std::string asked = "^C\nTerminate batch job (Y/N)? ";
  run_cases({
      {"Y ends a loop", loop, {"LOOP"}, 1, loop, asked + "Y", "\x03Y"},
      {"N goes on", two, {"TWO"}, 0, two, asked + "n\none\ntwo", "\x03n"},
      {"asked again until Y or N", loop, {"LOOP"}, 1, loop,
       asked + "x\nTerminate batch job (Y/N)? y", "\x03xy"},
      {"another key is left waiting", paused, {"P"}, 0, paused,
       "one\nPress any key to continue . . .\ntwo", "x"},
      {"the callers end too", called, {"OUTER"}, 1, called,
       "Press any key to continue . . .\n" + asked + "Y", "x\x03Y"},
  });
}

// A batch file that loops for ever still ends when the run is told to end.
// A batch file is read again at every line: what an earlier line does to
// the file is seen at the next one. Each row runs on a file just written and
// on one left alone for a while first, whose reads take the held file
// without opening it anew unless it has changed.
TEST(BatchFile, SeesItsOwnFileChangedWhileItRuns) {
  // The running file is overwritten by one of the same size whose label A
  // stands elsewhere; a GOTO that kept the old label's place would land on
  // "ECHO stale".
  const std::string before_copy = "@ECHO OFF\r\nGOTO B\r\n";
  const std::string after_copy = ":B\r\nCOPY C:\\NEXT.TXT C:\\MOVE.BAT > NUL\r\nGOTO A\r\n:END\r\n";
  const std::string old_body = ":A\r\nECHO old\r\nGOTO END\r\nREM xxxxxxxxxxx\r\n";
  const std::string new_body = "REM\r\nECHO stale\r\n:A\r\nECHO new\r\nGOTO END\r\n";
  ASSERT_EQ(old_body.size(), new_body.size());
  struct Row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // on C:
    const char* command;
    int result;
    const char* screen;
  } rows[] = {
      {"a line appended by an earlier line runs",
       {{"GROW.BAT", "@ECHO @ECHO appended>>C:\\GROW.BAT\r\n"}}, "GROW", 0, "appended"},
      {"a label moved by a rewrite of the file is found where it is now",
       {{"MOVE.BAT", before_copy + old_body + after_copy},
        {"NEXT.TXT", before_copy + new_body + after_copy}},
       "MOVE", 0, "new"},
      {"a file that deletes itself is missing", {{"GONE.BAT", "@DEL C:\\GONE.BAT\r\n@ECHO no\r\n"}},
       "GONE", 1, "Batch file missing"},
      {"a file that renames itself is missing",
       {{"AWAY.BAT", "@REN C:\\AWAY.BAT OTHER.TXT\r\n@ECHO no\r\n"}}, "AWAY", 1,
       "Batch file missing"},
  };
  for (const bool settled : {false, true}) {
    for (const Row& r : rows) {
      HeadlessMachine m({'C'}, 'C');
      for (const auto& [name, text] : r.files) m.write_file('C', name, text);
      // Older than a tick of the file clock, so that the fast path is taken.
      if (settled) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      m.console().clear_screen();
      EXPECT_EQ(platform::run_command(r.command), r.result) << r.name << (settled ? " (settled)" : "");
      EXPECT_EQ(testing_support::screen_text(m.console()), r.screen)
          << r.name << (settled ? " (settled)" : "");
    }
  }
}

// A GOTO in a loop reads the lines before its label once; later jumps take
// the place found, and a label further down is looked for from where the
// last search stopped.
TEST(BatchFile, GotoReadsTheLinesBeforeALabelOnce) {
  HeadlessMachine m({'C'}, 'C');
  const std::string text =
      "@ECHO OFF\r\n:TOP\r\nIF EXIST C:\\X3\\NUL GOTO DONE\r\nIF EXIST C:\\X2\\NUL MD C:\\X3\r\n"
      "IF NOT EXIST C:\\X2\\NUL IF EXIST C:\\X1\\NUL MD C:\\X2\r\n"
      "IF NOT EXIST C:\\X1\\NUL MD C:\\X1\r\nGOTO TOP\r\n:DONE\r\nECHO done\r\n";
  const auto after = [&](const std::string& label_line) {
    return static_cast<long>(text.find(label_line) + label_line.size());
  };
  m.write_file('C', "L.BAT", text);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  platform::BatchFile batch{"C:\\L.BAT", {}, 0, false, std::nullopt, nullptr};
  ASSERT_TRUE(platform::find_label(m.machine().dos, batch, "top"));
  EXPECT_EQ(batch.offset, after(":TOP\r\n"));
  EXPECT_EQ(batch.source->labels_scanned_to, after(":TOP\r\n"));
  batch.offset = 0;
  ASSERT_TRUE(platform::find_label(m.machine().dos, batch, "TOP"));
  EXPECT_EQ(batch.offset, after(":TOP\r\n"));
  EXPECT_EQ(batch.source->labels_scanned_to, after(":TOP\r\n"));  // nothing read again
  ASSERT_TRUE(platform::find_label(m.machine().dos, batch, "done"));
  EXPECT_EQ(batch.offset, after(":DONE\r\n"));
  EXPECT_FALSE(platform::find_label(m.machine().dos, batch, "none"));
  EXPECT_TRUE(batch.source->labels_complete);
  m.console().clear_screen();
  EXPECT_EQ(platform::run_command("L"), 0);
  EXPECT_EQ(testing_support::screen_text(m.console()), "done");
}

// The lines after which the next line may be read from the batch file as
// last looked at: those that can change no file.
TEST(BatchFile, TellsTheLinesThatOnlySteer) {
  struct Row {
    const char* line;
    bool steers;
  } rows[] = {
      {"GOTO LOOP", true},
      {"@shift", true},
      {"REM COPY A B", true},
      {"ECHO copying", true},
      {"ECHO.", true},
      {"IF \"x\"==\"\" GOTO END", true},
      {"IF NOT EXIST C:\\X\\NUL GOTO MAKE", true},
      {"IF ERRORLEVEL 2 IF NOT a==b ECHO two", true},
      {"ECHO x>>C:\\SELF.BAT", false},
      {"REM > C:\\NEW.TXT", false},
      {"IF EXIST A GOTO B > NUL", false},
      {"IF \"x\"==\"\" COPY A B", false},
      {"IF a == b GOTO END", false},  // a test written apart is not read here
      {"IF EXIST", false},
      {"COPY A:\\X C:\\", false},
      {"CALL SUB", false},
      {"ECHOES", false},
      {"PAUSE", false},
  };
  for (const Row& r : rows) EXPECT_EQ(platform::only_steers(r.line), r.steers) << r.line;
}

TEST(BatchFile, ALoopEndsOnASignal) {
  const testing_support::TempTree tree("batch-test");
  {
    std::ofstream(tree / "LOOP.BAT") << ":top\r\nGOTO top\r\n";
  }
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, SIG_DFL);
    alarm(20);
    platform::Settings settings;
    settings.screen = "headless";
    settings.drives = "C=" + tree.root().string();
    platform::start_machine(settings, "batch_test");
    platform::run_command("LOOP");
    std::_Exit(121);  // the loop should not end by itself
  }
  usleep(200 * 1000);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
}

}  // namespace
