// The DOS environment of the process (SET, %NAME%, PATH) and the error
// level, which only programs set; each row gives the disks before, the
// lines run, the result, the disks after and the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/dos_environment.h"
#include "platform/shell/batch_file.h"
#include "tests/support/command_cases.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing_support::Case;
using testing_support::run_cases;
using testing_support::with;

// A host program on C: that ends with the status of its first argument.
const std::string exit_with = "C:BIN\\EXITWITH=#!/bin/sh\nexit \"$1\"\n";
const std::vector<std::string> bin = {"C:BIN\\", exit_with};
void exit_with_runs(platform::DosFiles& dos) {
  fs::permissions(*dos.host_path("C:\\BIN\\EXITWITH"), fs::perms::owner_exec,
                  fs::perm_options::add);
}

TEST(DosEnvironment, StartsWithTheDosSetAndBuildsTheBlock) {
  platform::DosEnvironment env;
  const std::string start = "COMSPEC=C:\\COMMAND.COM\0PATH=C:\\DOS\0PROMPT=$P$G\0\0"s;
  const auto block = env.block();
  EXPECT_EQ(std::string(block.begin(), block.end()), start);
  EXPECT_EQ(env.used(), start.size());
  EXPECT_EQ(env.get("comspec"), "C:\\COMMAND.COM");
  EXPECT_FALSE(env.get("HOME"));

  ASSERT_TRUE(env.set("path", "A:\\"));  // moves to the end, as DOS puts it
  ASSERT_TRUE(env.set("PROMPT", ""));    // removes it
  ASSERT_TRUE(env.set("PROMPT", ""));    // removing what is not there is no error
  const auto changed = env.block();
  EXPECT_EQ(std::string(changed.begin(), changed.end()),
            "COMSPEC=C:\\COMMAND.COM\0PATH=A:\\\0\0"s);

  platform::DosEnvironment empty(1);
  EXPECT_EQ(empty.block(), std::vector<std::uint8_t>{0});
  EXPECT_FALSE(empty.set("A", "1"));
}

TEST(DosEnvironment, IsBoundedAndAFailedSetChangesNothing) {
  platform::DosEnvironment env(64);
  const std::size_t start = env.used();  // 47
  ASSERT_TRUE(env.set("A", std::string(64 - start - 3, 'x')));  // "A=" and its 0: full
  EXPECT_EQ(env.used(), 64u);
  const auto full = env.block();
  EXPECT_FALSE(env.set("B", "1"));
  EXPECT_FALSE(env.set("A", std::string(64 - start - 2, 'x')));  // one byte more than the old
  EXPECT_EQ(env.block(), full);
  EXPECT_TRUE(env.set("A", "short"));  // a shorter value of a name always fits
}

TEST(BatchParameters, PutInTheEnvironmentsValues) {
  platform::DosEnvironment env;
  ASSERT_TRUE(env.set("D", "C:"));
  const std::vector<std::string> params = {"T", "one"};
  struct Row {
    const char* line;
    const char* expanded;
  } rows[] = {
      {"MD %D%\\GAME", "MD C:\\GAME"},
      {"[%d%]", "[C:]"},            // names without case
      {"[%UNSET%]", "[]"},
      {"%PATH%;%1", "C:\\DOS;one"},
      {"%D", "D"},                  // a % without its partner is dropped
      {"100%% %D%%%", "100% C:%"},
      {"%%D%%", "%D%"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(platform::expand_parameters(r.line, params, &env), r.expanded) << r.line;
}

TEST(SetCommand, SetsListsAndRemovesVariables) {
  const std::vector<std::string> none = {};
  const std::vector<std::string> game = {"C:GAME.BAT=@ECHO OFF\r\nSET D=C:\r\nMD %D%\\GAME\r\n"};
  const std::vector<std::string> later = {"C:ONE.BAT=@SET WHERE=C:\\DEMO \r\n",
                                          "C:TWO.BAT=@ECHO [%WHERE%]\r\n"};
  const std::string start = "COMSPEC=C:\\COMMAND.COM\nPATH=C:\\DOS\nPROMPT=$P$G";
  run_cases({
      {"SET alone lists the start set", none, {"SET"}, 0, none, start},
      {"a name set, in upper case, at the end", none, {"set dest=C:\\Games", "SET"}, 0, none,
       start + "\nDEST=C:\\Games"},
      {"set again: the new value at the end", none, {"SET PATH=A:\\", "SET"}, 0, none,
       "COMSPEC=C:\\COMMAND.COM\nPROMPT=$P$G\nPATH=A:\\"},
      {"SET NAME= removes it", none, {"SET PROMPT=", "SET"}, 0, none,
       "COMSPEC=C:\\COMMAND.COM\nPATH=C:\\DOS"},
      {"%NAME% in a batch line", game, {"GAME"}, 0, with(game, {"C:GAME\\"}), ""},
      {"a batch file's SET lasts for the run, blanks kept", later, {"ONE", "TWO"}, 0, later,
       "[C:\\DEMO ]"},
      {"its output redirected", none, {"SET > C:\\ENV.TXT"}, 0,
       {"C:ENV.TXT=COMSPEC=C:\\COMMAND.COM\r\nPATH=C:\\DOS\r\nPROMPT=$P$G\r\n"}, ""},
      {"a name without a value", none, {"SET NAME"}, 1, none, "Syntax error"},
      {"a value without a name", none, {"SET =x"}, 1, none, "Syntax error"},
      {"out of environment space", none, {"SET A=" + std::string(249, 'a'),
                                          "SET B=" + std::string(249, 'b'),
                                          "SET C=" + std::string(249, 'c'),
                                          "SET D=" + std::string(249, 'd')},
       1, none, "Out of environment space"},
  });
}

TEST(ProgramLookup, FollowsPathAfterTheCurrentDirectory) {
  const auto tools = with(bin, {"C:TOOLS\\", "C:TOOLS\\SAY.BAT=@ECHO from tools\r\n",
                                "C:SAY.BAT=@ECHO from here\r\n"});
  const auto only_tools = with(bin, {"C:TOOLS\\", "C:TOOLS\\SAY.BAT=@ECHO from tools\r\n"});
  run_cases({
      {"a program found along PATH", bin, {"SET PATH=C:\\NONE;C:\\BIN", "EXITWITH 3"}, 3, bin,
       "", "", {}, exit_with_runs},
      {"the current directory first", tools, {"SET PATH=C:\\TOOLS", "SAY"}, 0, tools,
       "from here"},
      {"entries without a final \\, blanks around them", only_tools,
       {"SET PATH= ;C:\\BIN; C:\\TOOLS ", "SAY"}, 0, only_tools, "from tools"},
      {"not along PATH when a directory is named", only_tools,
       {"SET PATH=C:\\TOOLS", "C:\\SAY"}, 1, only_tools, "Bad command or file name"},
      {"no PATH", only_tools, {"SET PATH=", "SAY"}, 1, only_tools, "Bad command or file name"},
  });
}

TEST(ErrorLevel, OnlyProgramsSetIt) {
  const auto level = [](const char* name, std::vector<std::string> lines, std::string shown,
                        std::vector<std::string> after = bin) {
    lines.insert(lines.begin(), "C:\\BIN\\EXITWITH 2");
    lines.push_back("IF ERRORLEVEL 2 ECHO two");
    lines.push_back("IF NOT ERRORLEVEL 1 ECHO zero");
    return Case{name, bin, lines, 0, after, shown, "", {}, exit_with_runs};
  };
  run_cases({
      level("a program's exit", {}, "two"),
      level("CD after it", {"CD \\"}, "two"),
      level("MD of a directory that exists", {"MD C:\\BIN"}, "Unable to create directory\ntwo"),
      level("an unknown command", {"NOSUCH"}, "Bad command or file name\ntwo"),
      level("a drive switch, a bad drive", {"C:", "Q:"}, "Invalid drive\ntwo"),
      level("SET and ECHO", {"SET X=1", "ECHO x"}, "x\ntwo"),
      level("a later program's 0", {"C:\\BIN\\EXITWITH 0"}, "zero"),
  });
}

TEST(ErrorLevel, IsApartFromTheLinesResult) {
  // The line's result tells the installer that a command failed; the error
  // level stays what the last program left.
  const std::vector<std::string> lines = {"C:\\BIN\\EXITWITH 0", "MD C:\\BIN"};
  run_cases({{"MD fails, the error level stays 0", bin, lines, 1, bin,
              "Unable to create directory", "", {}, exit_with_runs}});
  EXPECT_EQ(platform::machine().commands.error_level(), 0);
}

}  // namespace
