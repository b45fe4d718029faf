// The title screen of a script whose lines end with LF alone, as Linux
// editors write them: the title line shows alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

TEST(TitleLineEnds, LfOnlyScriptShowsOnlyTheTitle) {
  testing_support::TempTree tree("title-lf");
  const fs::path root = tree.root();
  fs::create_directories(root / "A");
  fs::create_directories(root / "C");
  std::ofstream(root / "A" / "install.sys", std::ios::binary)
      << "Demo Suite 2.1\n<<MENU>>\nFull installation\n<<END>>\n";
  std::ofstream(root / "keys.txt") << "C Enter Space Space Space\n";
  const auto run = testing_support::run_program(
      testing_support::build_program("install"), {}, root / "A",
      {{"WINLIB_SCREEN", "headless"},
       {"WINLIB_KEYS", (root / "keys.txt").string()},
       {"WINLIB_SCREEN_DUMP", (root / "screen.txt").string()},
       {"WINLIB_DRIVES", "A=" + (root / "A").string() + ",C=" + (root / "C").string()}});
  ASSERT_NE(run.status, -1) << "the program did not end by itself";

  const std::string screen = testing_support::read_text(root / "screen.txt");
  EXPECT_NE(screen.find("Demo Suite 2.1"), std::string::npos) << screen;
  // The text after the first LF would land on the rows below the title.
  EXPECT_EQ(screen.find("<<MENU>>"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Full installation"), std::string::npos) << screen;
}

}  // namespace
