// DIR: DOS's layout of a folder's entries, its totals and the bytes free,
// with /W, /B, /S, /P and patterns. The entries' times are set, and read in
// UTC, so that the screen can be compared whole.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/command_cases.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HeadlessMachine;

struct DirRow {
  const char* name;
  std::vector<std::string> lines;
  int result;
  std::string screen;
  std::string keys = "";
};

// C: (current, 2,048 bytes free) holds DEMO\ with DEMO.EXE, README.TXT,
// NOEXT and BIN\TOOL.COM, all dated 2027-01-02 13:05 UTC.
// Local time read as UTC while a test runs; the zone as it was afterwards.
class UtcZone {
 public:
  UtcZone() {
    if (const char* tz = std::getenv("TZ")) before_ = tz;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~UtcZone() {
    if (before_) {
      setenv("TZ", before_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  UtcZone(const UtcZone&) = delete;
  UtcZone& operator=(const UtcZone&) = delete;

 private:
  std::optional<std::string> before_;
};

void run_dir_rows(const std::vector<DirRow>& rows) {
  const UtcZone utc;
  for (const DirRow& r : rows) {
    HeadlessMachine m({'C'}, 'C');
    testing_support::lay_out(m, {"C:DEMO\\", "C:DEMO\\DEMO.EXE=" + std::string(1234, 'x'),
                                 "C:DEMO\\README.TXT=hello", "C:DEMO\\NOEXT=n", "C:DEMO\\BIN\\",
                                 "C:DEMO\\BIN\\TOOL.COM=tool"});
    const std::chrono::sys_seconds at =
        std::chrono::sys_days{std::chrono::year{2027} / 1 / 2} + std::chrono::hours{13} +
        std::chrono::minutes{5};
    const auto when = fs::file_time_type::clock::from_sys(at);
    for (const auto& e : fs::recursive_directory_iterator(m.dir('C')))
      fs::last_write_time(e.path(), when);
    fs::last_write_time(m.dir('C') / "DEMO", when);
    fs::last_write_time(m.dir('C'), when);
    platform::dos_testing::set_free_bytes(platform::dos(), 2, 2048);
    m.keys().type(r.keys);
    m.console().clear_screen();
    int result = -1;
    for (const std::string& line : r.lines) result = platform::run_command(line);
    EXPECT_EQ(result, r.result) << r.name;
    EXPECT_EQ(testing_support::screen_text(m.console()), r.screen) << r.name;
  }
}

const std::string head = "\n Volume in drive C has no label\n\n Directory of C:\\DEMO\n\n";
const std::string dots = ".            <DIR>     01-02-27   1:05p\n"
                         "..           <DIR>     01-02-27   1:05p\n";

TEST(DirCommand, ListsAsDosDoes) {
  run_dir_rows({
      {"a folder", {"DIR C:\\DEMO"}, 0,
       head + dots +
           "BIN          <DIR>     01-02-27   1:05p\n"
           "DEMO     EXE      1234 01-02-27   1:05p\n"
           "NOEXT                1 01-02-27   1:05p\n"
           "README   TXT         5 01-02-27   1:05p\n"
           "        3 file(s)       1240 bytes\n"
           "                        2048 bytes free"},
      {"a pattern", {"CD DEMO", "DIR *.TXT"}, 0,
       head + "README   TXT         5 01-02-27   1:05p\n        1 file(s)          5 bytes\n"
              "                        2048 bytes free"},
      {"a name without extension stands for NAME.*", {"DIR C:\\DEMO\\DEMO"}, 0,
       head + "DEMO     EXE      1234 01-02-27   1:05p\n        1 file(s)       1234 bytes\n"
              "                        2048 bytes free"},
      {"/W", {"DIR C:\\DEMO /W"}, 0,
       head + "[.]             [..]            [BIN]           DEMO.EXE        NOEXT\n"
              "README.TXT\n        3 file(s)       1240 bytes\n"
              "                        2048 bytes free"},
      {"/B", {"DIR /B C:\\DEMO"}, 0, "BIN\nDEMO.EXE\nNOEXT\nREADME.TXT"},
      {"/B /S: full names through the tree", {"DIR C:\\DEMO\\*.* /B /S"}, 0,
       "C:\\DEMO\\BIN\nC:\\DEMO\\DEMO.EXE\nC:\\DEMO\\NOEXT\nC:\\DEMO\\README.TXT\n"
       "C:\\DEMO\\BIN\\TOOL.COM"},
      {"/S", {"DIR C:\\DEMO\\*.COM /S"}, 0,
       "\n Volume in drive C has no label\n\n Directory of C:\\DEMO\\BIN\n\n"
       "TOOL     COM         4 01-02-27   1:05p\n        1 file(s)          4 bytes\n\n"
       "Total files listed:\n        1 file(s)          4 bytes\n"
       "                        2048 bytes free"},
      {"nothing matches", {"DIR C:\\DEMO\\*.XYZ"}, 1,
       "\n Volume in drive C has no label\n\nFile not found"},
      {"a folder that is not there", {"DIR C:\\NONE\\"}, 1, "\nFile not found"},
      {"a drive that is not there", {"DIR Q:"}, 1, "Invalid drive specification"},
      {"a switch it does not know", {"DIR /X"}, 1, "Invalid switch - /X"},
      {"to a file", {"DIR /B C:\\DEMO > C:\\LIST", "TYPE C:\\LIST"}, 0,
       "BIN\nDEMO.EXE\nNOEXT\nREADME.TXT"},
  });
}

TEST(DirCommand, PWaitsAfterEachScreenful) {
  const UtcZone utc;
  HeadlessMachine m({'C'}, 'C');
  std::vector<std::string> layout = {"C:MANY\\"};
  for (int i = 0; i < 30; ++i) layout.push_back("C:MANY\\F" + std::to_string(100 + i) + "=x");
  testing_support::lay_out(m, layout);
  for (const auto& e : fs::directory_iterator(m.dir('C') / "MANY"))
    fs::last_write_time(e.path(), fs::file_time_type::clock::from_sys(
                                      std::chrono::sys_seconds{std::chrono::sys_days{
                                          std::chrono::year{2027} / 1 / 2}} +
                                      std::chrono::hours{13} + std::chrono::minutes{5}));
  m.keys().type(" ");
  m.console().clear_screen();
  EXPECT_EQ(platform::run_command("DIR C:\\MANY /P"), 0);
  const std::string screen = testing_support::screen_text(m.console());
  // 23 lines (five of heading, "." and "..", F100-F115), the question,
  // then the rest after "(continuing ...)".
  EXPECT_NE(screen.find("F115                 1 "), std::string::npos) << screen;
  EXPECT_NE(screen.find(" 1:05p\nPress any key to continue . . .\n\n(continuing C:\\MANY)\nF116 "),
            std::string::npos)
      << screen;
  EXPECT_EQ(m.keys().left(), 0u);
}

}  // namespace
