// Pipes through temporary files, as DOS runs them, and the filters SORT,
// FIND and MORE. Each row gives the disks before, the lines run, the
// result, the disks after and the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/command_cases.h"

namespace {

using testing_support::Case;
using testing_support::run_cases;
using testing_support::with;

const std::vector<std::string> list = {"C:L.TXT=pear\r\nApple\r\nfig\r\napple pie\r\n"};

TEST(Pipes, OneCommandsOutputIsTheNextOnesInput) {
  const std::vector<std::string> demo = {"C:DEMO\\", "C:DEMO\\A=a", "C:DEMO\\B=b"};
  const std::vector<std::string> src = {"A:SRC\\", "A:SRC\\A.TXT=a"};
  run_cases({
      {"ECHO answers DEL's question", demo, {"ECHO Y | DEL C:\\DEMO\\*.*"}, 0, {"C:DEMO\\"},
       "All files in directory will be deleted!\nAre you sure (Y/N)?Y"},
      {"and XCOPY's", src, {"ECHO D| XCOPY A:\\SRC\\A.TXT C:\\NEW"}, 0,
       with(src, {"C:NEW\\", "C:NEW\\A.TXT=a"}),
       "Does C:\\NEW specify a file name\nor directory name on the target\n"
       "(F = file, D = directory)?D\nReading source file(s)...\nA:\\SRC\\A.TXT\n"
       "        1 File(s) copied"},
      {"three commands, the last one redirected", list, {"TYPE C:\\L.TXT | SORT | FIND \"p\" > C:\\O"},
       0, with(list, {"C:O=Apple\r\napple pie\r\npear\r\n"}), ""},
      {"a quoted | is text", {}, {"ECHO \"a|b\""}, 0, {}, "\"a|b\""},
      {"an empty part", {}, {"ECHO x |"}, 1, {}, "Syntax error"},
      {"the last command's result", {}, {"ECHO x | MD C:\\"}, 1, {}, "Unable to create directory"},
  });
}

TEST(Filters, SortFindAndMore) {
  run_cases({
      {"SORT: without regard to case", list, {"SORT < C:\\L.TXT"}, 0, list,
       "Apple\napple pie\nfig\npear"},
      {"SORT /R", list, {"SORT /R < C:\\L.TXT"}, 0, list, "pear\nfig\napple pie\nApple"},
      {"SORT /+2: from the second column", list, {"SORT /+2 < C:\\L.TXT"}, 0, list,
       "pear\nfig\nApple\napple pie"},
      {"FIND: the lines with the text, with case", list, {"FIND \"pp\" < C:\\L.TXT"}, 0, list,
       "Apple\napple pie", "", {}, {}, 0},
      {"FIND /I /N", list, {"FIND /I /N \"APPLE\" < C:\\L.TXT"}, 0, list, "[2]Apple\n[4]apple pie"},
      {"FIND /V /C", list, {"FIND /V /C \"pp\" < C:\\L.TXT"}, 0, list, "2"},
      {"FIND in a file, none found", list, {"FIND \"kiwi\" C:\\L.TXT"}, 0, list,
       "\n---------- C:\\L.TXT", "", {}, {}, 1},
      {"FIND of a file that is not there", list, {"FIND \"x\" C:\\NO.TXT"}, 1, list,
       "File not found - C:\\NO.TXT", "", {}, {}, 2},
      {"FIND without quotes", list, {"FIND x"}, 1, list, "FIND: Parameter format not correct",
       "", {}, {}, 2},
  });
}

TEST(Filters, MorePagesItsInputAndAsksTheKeyboard) {
  std::string many;
  for (int i = 1; i <= 30; ++i) many += "line " + std::to_string(i) + "\r\n";
  const std::vector<std::string> disk = {"C:MANY.TXT=" + many};
  // The screen's 25 rows at the end: lines 8-24 of the first page, the
  // question, the second page and the cursor's row.
  std::string shown;
  for (int i = 8; i <= 24; ++i) shown += "line " + std::to_string(i) + "\n";
  shown += "-- More --\n";
  for (int i = 25; i <= 30; ++i) shown += "line " + std::to_string(i) + "\n";
  shown.pop_back();
  run_cases({
      {"a key after 24 lines", disk, {"TYPE C:\\MANY.TXT | MORE"}, 0, disk,
       shown, " "},
      {"into a file: no pages", disk, {"MORE < C:\\MANY.TXT > C:\\OUT", "ECHO done"}, 0,
       with(disk, {"C:OUT=" + many}), "done"},
  });
}

}  // namespace
