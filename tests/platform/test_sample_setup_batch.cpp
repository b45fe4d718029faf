// The sample disk's install batch file, SETUP.BAT, run by the interpreter as
// the installer runs it ("A:\SETUP.BAT C:\DEMO\"): on a fresh directory it
// writes the configuration; over an earlier one it asks with CHOICE whether
// to keep it, and keeps it when no key comes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command_cases.h"

namespace {

using testing_support::run_cases;
using testing_support::with;

std::string sample_file(const std::string& relative) {
  std::ifstream in(std::string(WINLIB_SOURCE_DIR) + "/examples/disk/" + relative,
                   std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SampleSetupBatch, WritesOrKeepsTheConfiguration) {
  const std::string ini = sample_file("CONFIG/DEMO.INI");
  const std::vector<std::string> disk = {"A:SETUP.BAT=" + sample_file("SETUP.BAT"), "A:CONFIG\\",
                                         "A:CONFIG\\DEMO.INI=" + ini, "C:DEMO\\",
                                         "C:DEMO\\DEMO.EXE=exe", "C:DEMO\\DEMO.HLP=hlp"};
  const std::vector<std::string> earlier = with(disk, {"C:DEMO\\DEMO.CFG=mine"});
  const std::vector<std::string> lines = {"A:\\SETUP.BAT C:\\DEMO\\", "SET"};
  const std::string set = "COMSPEC=C:\\COMMAND.COM\nPATH=C:\\DOS\nPROMPT=$P$G";
  const std::string asked = "Installed C:\\DEMO\\DEMO.EXE\n"
                            "Keep your settings (K) or take those of the disk (R) [K,R]?";
  run_cases({
      {"a fresh directory", disk, lines, 0, with(disk, {"C:DEMO\\DEMO.CFG=" + ini}),
       "Installed C:\\DEMO\\DEMO.EXE\n        1 File(s) copied\n" + set},
      {"K keeps the earlier one", earlier, lines, 0, earlier, asked + "K\n" + set, "k", {}, {}, 1},
      {"R takes the disk's", earlier, lines, 0, with(disk, {"C:DEMO\\DEMO.CFG=" + ini}),
       asked + "R\n        1 File(s) copied\n" + set, "r", {}, {}, 2},
      {"no key: kept after the wait", earlier, lines, 0, earlier, asked + "K\n" + set, "", {},
       {}, 1},
  });
}

}  // namespace
