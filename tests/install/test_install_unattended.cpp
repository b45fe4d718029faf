// The real install program run unattended: headless screen, a key script,
// the sample distribution disk, no terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/install/sample_disk_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using testing_support::build_program;
using testing_support::run_program;

class UnattendedInstall : public install_testing::SampleDiskRun {
 protected:
  UnattendedInstall() : SampleDiskRun("install-run") {}
};

// Package 2 of the sample disk installed from a key script, with the log:
// every command the installer ran, in the directory it ran in, and its result.
TEST_F(UnattendedInstall, InstallsPackageTwoAndLogsEveryCommand) {
  auto env = settings("C Enter Space  Enter Esc  2 Enter  Enter Enter Enter  Space\n");
  env["WINLIB_INSTALL_LOG"] = (root / "install.log").string();
  const auto run = run_program(build_program("install"), {}, root / "A", env);
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string screen = dump();
  EXPECT_NE(screen.find("Enter Destination drive: C"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Installation is complete."), std::string::npos) << screen;
  EXPECT_EQ(testing_support::read_text(root / "install.log"),
            "A:\\> install => started\n"
            "C:\\> MD C:\\DEMO => 0\n"
            "C:\\DEMO> MD BIN => 0\n"
            "A:\\> cls => 0\n"
            "A:\\> COPY A:\\PROG\\*.* C:\\DEMO\\  => 0\n"
            "A:\\> A:\\SETUP.BAT C:\\DEMO\\  => 0\n"
            "A:\\> A:\\SETUPINF.COM C:\\DEMO\\  => 0\n"
            "A:\\> cls => 0\n"
            "A:\\> XCOPY A:\\PROG\\BIN\\*.* C:\\DEMO\\BIN\\ /S => 0\n"
            "A:\\> A:\\FINISH.BAT C:\\DEMO\\ => 0\n");
  for (const char* file :
       {"DEMO.EXE", "DEMO.HLP", "DEMO.CFG", "WELCOME.TXT", "BIN/DEMOTOOL.EXE", "BIN/DEMOTOOL.DOC"})
    EXPECT_TRUE(fs::exists(root / "C" / "DEMO" / file)) << file;
  // Written by the disk's DOS program, which said so on the screen.
  EXPECT_EQ(testing_support::read_text(root / "C" / "DEMO" / "SETUP.INF"),
            "[Demo Suite]\r\nVersion=2.1\r\nSetup=done\r\n");
  EXPECT_NE(screen.find("Demo Suite 2.1 setup: writing C:\\DEMO\\SETUP.INF"), std::string::npos)
      << screen;
  EXPECT_FALSE(testing_support::swap_file_below(root));
}

// A failing copy is no success: the disk lacks a file that a command copies.
TEST_F(UnattendedInstall, FailingCopyIsReportedAsAFailure) {
  fs::remove_all(root / "A" / "PROG" / "BIN");
  auto env = settings("C Enter Space  Enter Esc  2 Enter  Enter Enter Enter  Space\n");
  env["WINLIB_INSTALL_LOG"] = (root / "install.log").string();
  const auto run = run_program(build_program("install"), {}, root / "A", env);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(dump().find("Installation error, Installation not complete!"), std::string::npos)
      << dump();
  const std::string log = testing_support::read_text(root / "install.log");
  EXPECT_NE(log.find("XCOPY A:\\PROG\\BIN\\*.* C:\\DEMO\\BIN\\ /S => "), std::string::npos) << log;
  EXPECT_EQ(log.find("XCOPY A:\\PROG\\BIN\\*.* C:\\DEMO\\BIN\\ /S => 0"), std::string::npos) << log;
  EXPECT_EQ(log.find("FINISH.BAT"), std::string::npos) << "no follow-up call after a failure";
}

TEST_F(UnattendedInstall, NoLogWithoutTheSetting) {
  const auto run =
      run_program(build_program("install"), {}, root / "A",
                  settings("C Enter Space  Enter Esc  2 Enter  Enter Enter Enter  Space\n"));
  EXPECT_EQ(run.status, 0) << run.output;
  for (const auto& e : fs::recursive_directory_iterator(root))
    EXPECT_EQ(e.path().filename().string().find(".log"), std::string::npos) << e.path();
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
