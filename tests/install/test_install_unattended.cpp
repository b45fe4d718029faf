// The real install program run unattended: headless screen, a key script,
// the sample distribution disk, no terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using testing_support::build_program;
using testing_support::run_program;

class UnattendedInstall : public ::testing::Test {
 protected:
  testing_support::TempTree tree{"install-run"};
  fs::path root = tree.root();
  void SetUp() override {
    fs::copy(testing_support::build_path("examples/disk"), root / "A", fs::copy_options::recursive);
    fs::create_directories(root / "C");
  }

  std::map<std::string, std::string> settings(const std::string& keys) {
    std::ofstream(root / "keys.txt") << keys;
    return {{"WINLIB_SCREEN", "headless"},
            {"WINLIB_KEYS", (root / "keys.txt").string()},
            {"WINLIB_SCREEN_DUMP", (root / "screen.txt").string()},
            {"WINLIB_DRIVES", "A=" + (root / "A").string() + ",C=" + (root / "C").string()}};
  }
  std::string dump() { return testing_support::read_text(root / "screen.txt"); }
};

TEST_F(UnattendedInstall, RunsFromDrivePromptToShutdown) {
  const auto run = run_program(build_program("install"), {}, root / "A",
                               settings("C Enter Space\n"));
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string screen = dump();
  EXPECT_NE(screen.find("Enter Destination drive: C"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Demo Suite 2.1"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" HIT ANY KEY"), std::string::npos) << screen;
  EXPECT_NE(screen.find("┌──"), std::string::npos) << screen;
  EXPECT_FALSE(testing_support::swap_file_below(root));
}

TEST_F(UnattendedInstall, UsedUpKeyScriptEndsTheRunAndCleansUp) {
  // No key for the title screen: the run must end, not wait for ever.
  const auto run = run_program(build_program("install"), {}, root / "A", settings("C Enter\n"));
  EXPECT_NE(run.status, 0) << run.output;
  EXPECT_NE(run.status, -1) << "the program did not end by itself";
  EXPECT_NE(run.output.find("key script"), std::string::npos) << run.output;
  EXPECT_FALSE(testing_support::swap_file_below(root));
}

TEST_F(UnattendedInstall, DriveLetterFromRedirectedStandardInput) {
  // Without a key script the drive letter comes from the pipe; the title
  // screen then has no key to read and the run ends with an error.
  auto env = settings("");
  env.erase("WINLIB_KEYS");
  const auto run = run_program(build_program("install"), {}, root / "A", env, "  \n\n  x\n");
  EXPECT_NE(run.status, -1) << "the program did not end by itself";
  EXPECT_NE(dump().find("Enter Destination drive: "), std::string::npos);
  // x is past the five drives A to E.
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(dump().find("Ivalid drive !"), std::string::npos) << dump();
}

}  // namespace
