// DOS programs run by install commands on a real terminal: what the user
// sees, and that a program which never ends still ends with the run.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/dos_test_programs.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"
#include "tests/support/vterm_terminal.h"

namespace {

namespace fs = std::filesystem;
using testing_support::VtermTerminal;

// A one-package disk whose install command is the DOS program `program`.
void lay_out_disk(const fs::path& root, const std::string& program) {
  fs::create_directories(root / "A");
  fs::create_directories(root / "C");
  std::ofstream(root / "A" / "install.sys", std::ios::binary)
      << "DOS Suite\r\n<<MENU>>\r\nDOS\r\n<<PATH>><1>\r\nDOSPROG\r\n<<COMAND>><1><1>\r\n<A:\\"
      << program << ">\r\n<<END>>\r\n";
  std::ofstream(root / "A" / program, std::ios::binary) << testing_support::dos_test_program(program);
}

::testing::AssertionResult start_and_confirm(VtermTerminal& term, const fs::path& root) {
  std::string error;
  if (!term.start(testing_support::build_program("install"), {},
                  {{"WINLIB_DRIVES", "A=" + (root / "A").string() + ",C=" + (root / "C").string()}},
                  root / "A", &error))
    return ::testing::AssertionFailure() << error;
  const std::pair<const char*, const char*> steps[] = {
      {"Enter Destination drive:", "C\r"}, {"HIT ANY KEY", " "},
      {"Default is install", "\r"},        {" Installation Package ", "\r"},
      {" Installation Paths ", "\r"},      {"Installation paths OK ?", "\r"}};
  for (const auto& [text, keys] : steps) {
    if (!term.wait_for_text(text)) return ::testing::AssertionFailure() << text << "\n" << term.screen_text();
    term.send(keys);
  }
  return ::testing::AssertionSuccess();
}

// A program that spins without calling DOS is ended by SIGTERM within a
// second, and the terminal is given back as it was.
TEST(DosProgramOnTerminal, SpinningProgramEndsWithSigterm) {
  testing_support::TempTree tree{"dos-spin"};
  lay_out_disk(tree.root(), "SPIN.COM");
  VtermTerminal term{25, 80};
  ASSERT_TRUE(start_and_confirm(term, tree.root()));
  // Shown while it runs: the screen is drawn now and then, not only at waits.
  ASSERT_TRUE(term.wait_for_text("Spinning")) << term.screen_text();
  const auto sent = std::chrono::steady_clock::now();
  term.kill(SIGTERM);
  const auto status = term.wait_for_exit();
  const auto took = std::chrono::steady_clock::now() - sent;
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 128 + SIGTERM);
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_TRUE(term.in_normal_mode()) << "terminal restored";
  EXPECT_TRUE(term.cursor_visible());
}

// An install command that is a DOS program: its exit code decides the
// installation.
TEST(DosProgramOnTerminal, ProgramOutputAndResultInAnInstallation) {
  testing_support::TempTree tree{"dos-hello"};
  lay_out_disk(tree.root(), "HELLO.COM");
  VtermTerminal term{25, 80};
  ASSERT_TRUE(start_and_confirm(term, tree.root()));
  // HELLO exits with 3: the installation fails.
  ASSERT_TRUE(term.wait_for_text("Installation error, Installation not complete!"))
      << term.screen_text();
  term.send(" ");
  const auto status = term.wait_for_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 1);
  EXPECT_TRUE(term.in_normal_mode());
}

}  // namespace
