// CHOICE: the question it shows, the keys it takes (typed, or from a "<"
// file), the error level it sets, and its timeout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/command_cases.h"

namespace {

using testing_support::Case;
using testing_support::run_cases;

Case choice(const char* name, std::vector<std::string> lines, std::string keys,
            std::string screen, int level, std::vector<std::string> disk = {}) {
  return Case{name, disk, std::move(lines), level == 255 ? 1 : 0, disk, std::move(screen),
              std::move(keys), {}, {}, level};
}

TEST(ChoiceCommand, SetsTheErrorLevelToTheKeysPlace) {
  run_cases({
      choice("Y,N by default", {"CHOICE"}, "n", "[Y,N]?N", 2),
      choice("the text and /C:keys", {"CHOICE /C:ync Yes, No, or Continue"}, "c",
             "Yes, No, or Continue [Y,N,C]?C", 3),
      choice("/Ckeys without a colon", {"CHOICE /CAB"}, "a", "[A,B]?A", 1),
      choice("/N: no list", {"CHOICE /N /C:12 Pick one:"}, "2", "Pick one:2", 2),
      choice("a key that is no choice is passed over", {"CHOICE /C:YN"}, "xqy", "[Y,N]?Y", 1),
      choice("/S: with case", {"CHOICE /S /C:aA"}, "A", "[a,A]?A", 2),
      choice("without /S any case", {"CHOICE /C:aA"}, "A", "[A,A]?A", 1),
      choice("quoted text", {"CHOICE /C:YN \"Go on /now\""}, "y", "Go on /now [Y,N]?Y", 1),
      choice("/T: the default after the wait", {"CHOICE /C:KR /T:R,5 Keep"}, "", "Keep [K,R]?R",
             2),
      choice("/T: a key before it", {"CHOICE /C:KR /T:R,5 Keep"}, "k", "Keep [K,R]?K", 1),
      choice("/T with no colon and 0 seconds", {"CHOICE /C:KR /TK,0"}, "", "[K,R]?K", 1),
      choice("from a file", {"CHOICE /C:AB < C:\\ANS"}, "", "[A,B]?B", 2, {"C:ANS=xb"}),
      choice("a file at its end", {"CHOICE /C:AB < C:\\ANS"}, "", "[A,B]?", 0, {"C:ANS=x"}),
      choice("a file at its end, /T", {"CHOICE /C:AB /T:A,9 < C:\\ANS"}, "", "[A,B]?A", 1,
             {"C:ANS="}),
      choice("a bad switch", {"CHOICE /X"}, "", "CHOICE: invalid switch - /X", 255),
      choice("a bad timeout", {"CHOICE /T:Y"}, "", "CHOICE: invalid switch - /T:Y", 255),
      choice("a default that is no choice", {"CHOICE /C:AB /T:C,1"}, "",
             "CHOICE: the timeout default is not among the choices", 255),
  });
}

TEST(ChoiceCommand, SteersABatchFileThroughIfErrorlevel) {
  const std::vector<std::string> ask = {
      "C:ASK.BAT=@ECHO OFF\r\nCHOICE /C:ABC Which\r\nIF ERRORLEVEL 3 GOTO c\r\n"
      "IF ERRORLEVEL 2 GOTO b\r\nECHO took a\r\nGOTO end\r\n:b\r\nECHO took b\r\nGOTO end\r\n"
      ":c\r\nECHO took c\r\n:end\r\n"};
  run_cases({
      {"the first", ask, {"ASK"}, 0, ask, "Which [A,B,C]?A\ntook a", "a", {}, {}, 1},
      {"the second", ask, {"ASK"}, 0, ask, "Which [A,B,C]?B\ntook b", "b", {}, {}, 2},
      {"the third", ask, {"ASK"}, 0, ask, "Which [A,B,C]?C\ntook c", "c", {}, {}, 3},
  });
}

}  // namespace
