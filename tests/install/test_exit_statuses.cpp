// The exit status of the real programs over the ways a run ends, as a
// script that runs them sees it.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/install/sample_disk_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using testing_support::build_program;
using testing_support::run_program;

// The keys of a whole installation of package 2 of the sample disk.
constexpr const char* whole_run = "C Enter Space  Enter Esc  2 Enter  Enter Enter Enter  Space\n";

struct Ending {
  const char* name;
  const char* keys;  // the key script; null: no key script at all
  std::function<void(const fs::path& disk, const fs::path& c)> prepare;
  int status;
  const char* said;  // part of what the run leaves on the screen or on standard error
};

class ExitStatus : public install_testing::SampleDiskRun {
 protected:
  ExitStatus() : SampleDiskRun("exit-status") {}
};

TEST_F(ExitStatus, OfEveryWayAnInstallationEnds) {
  const auto nothing = [](const fs::path&, const fs::path&) {};
  const Ending rows[] = {
      {"completed", whole_run, nothing, 0, "Installation is complete."},
      {"deinstallation completed", "C Enter Space 2 Enter Esc 2 Enter Enter Enter Enter Space",
       [](const fs::path&, const fs::path& c) {
         fs::create_directories(c / "DEMO" / "BIN");
         for (const char* file : {"DEMO.EXE", "DEMO.HLP", "WELCOME.TXT", "SETUP.INF", "DEMO.CFG",
                                  "BIN/DEMOTOOL.EXE", "BIN/DEMOTOOL.DOC"})
           std::ofstream(c / "DEMO" / file) << "x";
       },
       0, "Deinstallation is complete."},
      {"Esc in the paths dialog", "C Enter Space  Enter Esc  2 Enter  Esc Space", nothing, 1,
       "Installation error, Installation not complete!"},
      {"an install command fails", whole_run,
       [](const fs::path& disk, const fs::path&) { fs::remove_all(disk / "PROG" / "BIN"); }, 1,
       "Installation error, Installation not complete!"},
      // The follow-up error window takes one key more.
      {"a follow-up call fails", "C Enter Space  Enter Esc  2 Enter  Enter Enter Enter  Space Space",
       [](const fs::path& disk, const fs::path&) {
         std::ofstream(disk / "FINISH.BAT") << "COPY A:\\CONFIG\\NOFILE.TXT %1\r\n";
       },
       3, "Error in child call file A:\\FINISH.BAT"},
      {"no install.sys", "C Enter", [](const fs::path& disk, const fs::path&) { fs::remove(disk / "install.sys"); },
       1, "Install.sys file not found!"},
      {"a drive past the last", "Z Enter", nothing, 1, "Ivalid drive !"},
      {"the key script is used up", "C Enter", nothing, 2, "key script used up"},
  };
  for (const Ending& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(root / "A");
    fs::remove_all(root / "C");
    fs::copy(testing_support::build_path("examples/disk"), root / "A",
             fs::copy_options::recursive);
    fs::create_directories(root / "C");
    row.prepare(root / "A", root / "C");
    const auto run = run_program(build_program("install"), {}, root / "A", settings(row.keys));
    EXPECT_EQ(run.status, row.status) << run.output;
    const std::string seen = dump() + run.output;
    EXPECT_NE(seen.find(row.said), std::string::npos) << seen;
    EXPECT_FALSE(testing_support::swap_file_below(root));
  }
}

// An ending signal while the drive prompt waits for a line that never comes.
TEST_F(ExitStatus, SignalEndsWithItsNumber) {
  auto env = settings("");
  env.erase("WINLIB_KEYS");
  // A FIFO opened for reading and writing: the line never comes, and no
  // writer is left behind.
  const std::string line = "mkfifo ../never; exec 3<>../never; '" +
                           build_program("install").string() +
                           "' <&3 & p=$!; sleep 0.5; kill -TERM $p; wait $p";
  const auto run = run_program("/bin/sh", {"-c", line}, root / "A", env);
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.output;
  EXPECT_FALSE(testing_support::swap_file_below(root));
}

// An argument a program does not take: the usage on standard error, status
// 2, and nothing started (no screen, no swap file).
TEST_F(ExitStatus, UnknownArgumentsGiveTheUsageOnStandardError) {
  const std::vector<std::vector<std::string>> calls = {
      {"install", "-h"},        {"install", "--foo"},    {"install", "anything"},
      {"install", "--record"},  {"install", "--record", "f", "more"},
      {"docmenu", "x"},
  };
  const auto env = settings(whole_run);
  for (const auto& call : calls) {
    std::string line = "exec '" + build_program(call[0]).string() + "'";
    for (std::size_t k = 1; k < call.size(); ++k) line += " '" + call[k] + "'";
    SCOPED_TRACE(line);
    fs::remove(root / "screen.txt");
    const auto quiet = run_program("/bin/sh", {"-c", line + " 2>/dev/null"}, root / "A", env);
    EXPECT_EQ(quiet.status, 2);
    EXPECT_EQ(quiet.output, "") << "nothing on standard output";
    const auto said = run_program("/bin/sh", {"-c", line}, root / "A", env);
    EXPECT_EQ(said.status, 2);
    EXPECT_NE(said.output.find("Usage: " + call[0]), std::string::npos) << said.output;
    EXPECT_FALSE(fs::exists(root / "screen.txt")) << "the program did not start";
  }
}

}  // namespace
