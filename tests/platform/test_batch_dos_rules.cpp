// Batch files read as DOS reads them: drive switches, ECHO's text, the
// parameters, the ECHO state across CALL, IF's parsing, EXIT and FOR. Each
// row gives the disks before, the lines run, the result, the disks after
// and the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/command_cases.h"

namespace {

using testing_support::run_cases;
using testing_support::with;

const std::vector<std::string> none = {};

TEST(DriveSwitch, XColonBackslashAloneSwitchesDrives) {
  // A real installer's "%1\" with %1 = "C:": the CD after it must be on C:.
  const std::vector<std::string> go = {"A:GO.BAT=@%1\\\r\n@CD\r\n"};
  run_cases({
      {"X:\\", none, {"A:\\", "CD"}, 0, none, "A:\\"},
      {"x:/", none, {"a:/", "CD"}, 0, none, "A:\\"},
      {"%1\\ in a batch file", go, {"A:", "A:GO C:"}, 0, go, "C:\\"},
      {"an unmapped drive", none, {"Q:\\"}, 1, none, "Invalid drive"},
  });
}

TEST(EchoCommand, SkipsExactlyOneCharacterAfterItsName) {
  run_cases({
      {"ECHO .", none, {"ECHO ."}, 0, none, "."},
      {"ECHO :  Enter:", none, {"ECHO :  Enter:"}, 0, none, ":  Enter:"},
      {"ECHO ../up", none, {"ECHO ../up"}, 0, none, "../up"},
      {"ECHO. an empty line", none, {"ECHO.", "ECHO x"}, 0, none, "\nx"},
      {"ECHO [x]", none, {"ECHO [x]"}, 0, none, "[x]"},
      {"blanks after the first are text", none, {"ECHO   two"}, 0, none, "  two"},
      {"trailing blanks are written", none, {"ECHO hello > C:\\F"}, 0, {"C:F=hello \r\n"}, ""},
      {"blanks only: the state", none, {"ECHO   "}, 0, none, "ECHO is on"},
  });
}

TEST(BatchParameters, SplitAtDosDelimitersWithQuotesAsCharacters) {
  const std::vector<std::string> t = {"C:T.BAT=@ECHO [%0] [%1] [%2] [%3] [%4] [%5]\r\n"};
  run_cases({
      {"blanks, tabs, commas, semicolons and =", t, {"T a,b;c=d\te"}, 0, t,
       "[T] [a] [b] [c] [d] [e]"},
      {"delimiters together count once", t, {"T a,,  ;b"}, 0, t, "[T] [a] [b] [] [] []"},
      {"quotes are ordinary characters", t, {"T \"x y\""}, 0, t, "[T] [\"x] [y\"] [] [] []"},
      {"CALL splits the same way", with(t, {"C:M.BAT=@CALL T 1=2\r\n"}), {"M"}, 0,
       with(t, {"C:M.BAT=@CALL T 1=2\r\n"}), "[T] [1] [2] [] [] []"},
  });
}

TEST(BatchFile, CallGivesBackTheCallersEchoState) {
  const std::vector<std::string> files = {"C:MAIN.BAT=@ECHO OFF\r\nCALL SUB\r\nECHO back\r\n",
                                          "C:SUB.BAT=@ECHO ON\r\n"};
  const std::vector<std::string> quiet = {"C:LOUD.BAT=CALL HUSH\r\nREM shown\r\n",
                                          "C:HUSH.BAT=@ECHO OFF\r\n"};
  run_cases({
      {"ECHO ON in the called file", files, {"MAIN"}, 0, files, "back"},
      {"ECHO OFF in the called file", quiet, {"LOUD"}, 0, quiet,
       "\nC:\\>CALL HUSH\n\nC:\\>REM shown"},
  });
}

TEST(IfCommand, ParsesAsDosDoes) {
  const std::vector<std::string> t = {"C:T.BAT=@IF \"%1\"==\"\" ECHO empty\r\n"
                                      "@IF NOT \"%1\"==\"\" ECHO [%1]\r\n"};
  run_cases({
      {"the first string ends at a delimiter", none, {"IF a,==a ECHO yes"}, 0, none, "yes"},
      {"what stands before == is passed over", none, {"IF a b==a ECHO yes"}, 0, none, "yes"},
      {"quotes are characters", none, {"IF \"a\"==a ECHO wrong", "IF \"a\"==\"a\" ECHO yes"}, 0,
       none, "yes"},
      {"a quoted string ends at a blank", none, {"IF \"x y\"==\"x ECHO yes"}, 0, none, "yes"},
      {"=, ; and , after ==", none, {"IF a==;a ECHO yes"}, 0, none, "yes"},
      {"\"%1\"==\"\" with and without a parameter", t, {"T", "T x"}, 0, t, "empty\n[x]"},
      {"an empty command is no error", none, {"IF a==a"}, 0, none, ""},
      {"an empty first string is", none, {"IF ==a ECHO x"}, 1, none, "Syntax error"},
      {"no == at all", none, {"IF a ECHO x"}, 1, none, "Syntax error"},
      {"ERRORLEVEL's number: digits only", none, {"IF ERRORLEVEL 1x ECHO x"}, 1, none,
       "Syntax error"},
      {"ERRORLEVEL 0 always holds", none, {"IF ERRORLEVEL 0 ECHO yes"}, 0, none, "yes"},
      {"ERRORLEVEL past 255 never holds", none,
       {"IF ERRORLEVEL 256 ECHO wrong", "IF NOT ERRORLEVEL 99999 ECHO yes"}, 0, none, "yes"},
      {"ERRORLEVEL ends at a delimiter", none, {"IF ERRORLEVEL=0,ECHO yes"}, 0, none, "yes"},
  });
}

TEST(ExitCommand, EndsTheBatchJob) {
  const std::vector<std::string> one = {"C:ONE.BAT=@ECHO before\r\n@EXIT\r\n@MD C:\\NOT\r\n"};
  const std::vector<std::string> called = with(one, {"C:TOP.BAT=@CALL ONE\r\n@MD C:\\NOT2\r\n"});
  const std::vector<std::string> failed = {"C:F.BAT=@MD C:\\\r\n@EXIT\r\n"};
  run_cases({
      {"the rest of the file does not run", one, {"ONE"}, 0, one, "before"},
      {"nor that of its callers", called, {"TOP"}, 0, called, "before"},
      {"the next command line runs", one, {"ONE", "MD C:\\YES"}, 0, with(one, {"C:YES\\"}),
       "before"},
      {"the batch's result so far", failed, {"F"}, 1, failed, "Unable to create directory"},
      {"EXIT on a line of its own", none, {"EXIT", "ECHO next"}, 0, none, "next"},
  });
}

TEST(ForCommand, RunsTheCommandForEachValue) {
  const std::vector<std::string> src = {"A:SRC\\", "A:SRC\\A.TXT=a", "A:SRC\\B.TXT=b",
                                        "A:SRC\\C.DAT=c"};
  const std::vector<std::string> copy = with(
      src, {"C:CP.BAT=@ECHO OFF\r\nFOR %%F IN (A:\\SRC\\*.TXT) DO COPY %%F C:\\ > NUL\r\n"});
  const std::vector<std::string> goto_out = {
      "C:G.BAT=@ECHO OFF\r\nFOR %%v IN (GOTO ECHO) DO %%v end\r\n:end\r\nECHO out\r\n"};
  run_cases({
      {"a list of words", none, {"FOR %V IN (one two,three) DO ECHO [%V]"}, 0, none,
       "[one]\n[two]\n[three]"},
      {"wildcards: the files, with the directory as typed", src,
       {"FOR %f IN (a:\\src\\*.TXT A:\\SRC\\*.NO x) DO ECHO %f"}, 0, src,
       "a:\\src\\A.TXT\na:\\src\\B.TXT\nx"},
      {"%%V in a batch file", copy, {"CP"}, 0, with(copy, {"C:A.TXT=a", "C:B.TXT=b"}), ""},
      {"the variable has case", none, {"FOR %a IN (1) DO ECHO %a%A"}, 0, none, "1%A"},
      {"the result of the last command", none, {"FOR %d IN (C:\\X C:\\) DO MD %d"}, 1,
       {"C:X\\"}, "Unable to create directory"},
      {"an empty set runs nothing", none, {"FOR %V IN () DO ECHO x"}, 0, none, ""},
      {"files made by the command are not visited", {"C:A.TXT=a"},
       {"FOR %f IN (*.TXT) DO COPY %f X%f > NUL"}, 0, {"C:A.TXT=a", "C:XA.TXT=a"}, ""},
      {"a GOTO ends the loop", goto_out, {"G"}, 0, goto_out, "out"},
      {"FOR inside FOR", none, {"FOR %a IN (1) DO FOR %b IN (2) DO ECHO x"}, 1, none,
       "FOR cannot be nested"},
      {"no IN", none, {"FOR %a (1) DO ECHO"}, 1, none, "Syntax error"},
      {"no DO", none, {"FOR %a IN (1) ECHO"}, 1, none, "Syntax error"},
      {"no closing parenthesis", none, {"FOR %a IN (1 DO ECHO"}, 1, none, "Syntax error"},
      {"no command", none, {"FOR %a IN (1) DO"}, 1, none, "Syntax error"},
      {"a longer variable", none, {"FOR %ab IN (1) DO ECHO"}, 1, none, "Syntax error"},
  });
}

TEST(BatchFile, EchoesThePromptOfPrompt) {
  const std::vector<std::string> b = {"C:B.BAT=PROMPT $N$G\r\nREM x\r\nPROMPT [$P]$_$Q$$\r\nREM y\r\n"};
  run_cases({
      {"PROMPT's codes", b, {"B"}, 0, b, "\nC:\\>PROMPT $N$G\n\nC>REM x\n\nC>PROMPT [$P]$_$Q$$\n\n[C:\\]\n=$REM y"},
      {"PATH shows, sets and clears", none, {"PATH", "PATH c:\\bin;a:\\", "PATH", "PATH ;", "PATH"}, 0,
       none, "PATH=C:\\DOS\nPATH=C:\\BIN;A:\\\nNo Path"},
  });
}

}  // namespace
