// The real docmenu on a pseudo-terminal under a terminal emulator, started
// from another directory.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"
#include "tests/support/vterm_terminal.h"

namespace {

namespace fs = std::filesystem;
using testing_support::build_path;
using testing_support::VtermTerminal;

class DocmenuOnTerminal : public ::testing::Test {
 protected:
  testing_support::TempTree tree{"docmenu-term"};
  fs::path root = tree.root();
  fs::path docs = root / "A" / "DOCS";
  VtermTerminal term{25, 80};

  void SetUp() override {
    fs::create_directories(docs.parent_path());
    fs::copy(build_path("examples/docs"), docs, fs::copy_options::recursive);
    fs::create_directories(root / "C" / "WORK");
  }
  void TearDown() override {
    term.kill(SIGKILL);
    term.wait_for_exit();
  }
  // Starts docmenu by its path from C:\WORK, as a user at another prompt would.
  void start() {
    launch();
    ASSERT_TRUE(menu_shown()) << term.screen_text();
  }
  void launch() {
    std::string error;
    ASSERT_TRUE(term.start(docs / "docmenu", {},
                           {{"WINLIB_DRIVES", "A=" + (root / "A").string() + ",C=" +
                                                  (root / "C").string()}},
                           root / "C" / "WORK", &error))
        << error;
  }
  // The whole menu screen has arrived: the window and the background under it.
  bool menu_shown() {
    return term.wait_until([&] {
      return term.row_text(9).find("Choice ?") != std::string::npos &&
             term.row_text(15).find("D E M O   S U I T E   M A N U A L") != std::string::npos &&
             term.cell(80, 25).ch == U'┘';
    });
  }
  std::string reader_log() { return testing_support::read_text(docs / "READER.LOG"); }
};

// A reader of the test's own in place of the disk's: it records in
// READER.LOG whether the launcher's swap files were still there while it ran.
const char* const recording_reader =
    "#!/bin/sh\n"
    "for f in win.dat WIN.DAT menutemp.dat MENUTEMP.DAT screen.dat SCREEN.DAT; do\n"
    "  if [ -e \"$f\" ]; then echo \"swap file present: $f\" >> READER.LOG; exit 1; fi\n"
    "done\n"
    "echo \"reader ran in $(pwd), no swap file\" >> READER.LOG\n"
    "printf '\\nPress Enter to return to the menu. '\n"
    "read -r _ || true\n";

TEST_F(DocmenuOnTerminal, ReaderRunsWithoutSwapFilesAndTheMenuComesBack) {
  std::ofstream(docs / "tindera.exe", std::ios::trunc) << recording_reader;
  fs::permissions(docs / "tindera.exe", fs::perms::owner_all);
  start();
  EXPECT_EQ(term.cell(25, 5).ch, U'╔');
  EXPECT_NE(term.row_text(6).find("1) Read/Print Docs."), std::string::npos);
  EXPECT_NE(term.row_text(7).find("2) Exit."), std::string::npos);
  EXPECT_EQ(term.cell(44, 9).ch, U'1');
  EXPECT_TRUE(testing_support::swap_file_below(docs)) << "swap files live in the program directory";

  term.send("\r");
  ASSERT_TRUE(term.wait_for_text("Press Enter to return to the menu.")) << term.screen_text();
  EXPECT_EQ(reader_log(), "reader ran in " + docs.string() + ", no swap file\n");
  term.send("\r");
  ASSERT_TRUE(menu_shown()) << term.screen_text();
  EXPECT_EQ(term.cell(44, 9).ch, U'1') << "the field shows the last choice";

  term.send("5\r");
  ASSERT_TRUE(term.wait_until([&] { return term.cell(44, 9).ch == U'5'; }));
  term.send("2\r");
  const auto status = term.wait_for_exit();
  ASSERT_TRUE(status.has_value()) << term.screen_text();
  EXPECT_EQ(*status, 0);
  EXPECT_FALSE(testing_support::swap_file_below(docs));
  EXPECT_EQ(reader_log(), "reader ran in " + docs.string() + ", no swap file\n")
      << "5 did not run the reader";
}

TEST_F(DocmenuOnTerminal, MissingReaderIsReportedAndTheMenuComesBack) {
  fs::remove(docs / "tindera.exe");
  start();
  term.send("\r");
  ASSERT_TRUE(term.wait_until(
      [&] { return term.output().find("Bad command or file name") != std::string::npos; }));
  ASSERT_TRUE(menu_shown()) << term.screen_text();
  term.send("2\r");
  const auto status = term.wait_for_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 3) << "a run of the reader failed";
  EXPECT_FALSE(testing_support::swap_file_below(docs));
}

TEST_F(DocmenuOnTerminal, KeysTypedWhileTheTerminalWasTooSmallLandInTheField) {
  // Started on a larger terminal, the menu in its middle.
  term.resize(30, 100);
  launch();
  ASSERT_TRUE(term.wait_until([&] { return term.cell(54, 11).ch == U'1'; })) << term.screen_text();
  term.resize(20, 70);
  ASSERT_TRUE(term.wait_for_text("Please enlarge")) << term.screen_text();
  // Backspace and 2, typed while the notice shows: they wait, and once the
  // menu is back they edit the field, not the cell where the cursor was.
  term.send("\x7f" "2");
  term.resize(25, 80);
  ASSERT_TRUE(term.wait_until([&] {
    return term.cell(44, 9).ch == U'2' || term.row_text(1).find('2') != std::string::npos;
  })) << term.screen_text();
  EXPECT_EQ(term.cell(44, 9).ch, U'2') << term.screen_text();
  EXPECT_EQ(term.cell(1, 1).ch, U'┌') << term.screen_text();
  EXPECT_EQ(term.row_text(1).find('2'), std::string::npos) << term.screen_text();
  EXPECT_EQ(term.cursor(), std::make_pair(44, 9));
  term.send("\r");
  EXPECT_EQ(term.wait_for_exit(), std::optional<int>(0)) << term.screen_text();
}

}  // namespace
