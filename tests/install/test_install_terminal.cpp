// The real install program on a pseudo-terminal under a terminal emulator:
// what a person sees, and the terminal and disks it leaves behind.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"
#include "tests/support/vterm_terminal.h"

namespace {

namespace fs = std::filesystem;
using testing_support::build_path;
using testing_support::build_program;
using testing_support::VtermTerminal;

class InstallOnTerminal : public ::testing::Test {
 protected:
  testing_support::TempTree tree{"install-term"};
  fs::path root = tree.root();
  VtermTerminal term{25, 80};

  void SetUp() override {
    fs::copy(build_path("examples/disk"), root / "A", fs::copy_options::recursive);
    fs::create_directories(root / "C");
  }
  void TearDown() override {
    term.kill(SIGKILL);
    term.wait_for_exit();
  }
  void start() {
    std::string error;
    ASSERT_TRUE(term.start(build_program("install"), {},
                           {{"WINLIB_DRIVES", "A=" + (root / "A").string() + ",C=" +
                                                  (root / "C").string()}},
                           root / "A", &error))
        << error;
  }
  static bool is_colour(const testing_support::TermColour& c, int r, int g, int b) {
    return c.red == r && c.green == g && c.blue == b;
  }
};

TEST_F(InstallOnTerminal, TitleScreenInItsGlyphsAndColours) {
  start();
  ASSERT_TRUE(term.wait_for_text("Enter Destination drive:")) << term.screen_text();
  term.send("c\r");
  ASSERT_TRUE(term.wait_for_text("HIT ANY KEY")) << term.screen_text();

  EXPECT_EQ(term.cell(1, 1).ch, U'┌');
  EXPECT_EQ(term.cell(80, 1).ch, U'┐');
  EXPECT_EQ(term.cell(1, 12).ch, U'│');
  EXPECT_EQ(term.cell(80, 25).ch, U'┘');
  EXPECT_EQ(term.cell(9, 3).ch, U'░') << "the picture of install.scr";
  // The 14-character title centred: from column (80 - 14) / 2 = 33.
  EXPECT_EQ(term.row_text(19),
            "│" + std::string(31, ' ') + "Demo Suite 2.1" + std::string(33, ' ') + "│");
  const auto frame = term.cell(1, 1);
  // Yellow (bright) on blue: the PC's colours 14 on 1.
  EXPECT_FALSE(frame.fg.is_default);
  EXPECT_FALSE(frame.bg.is_default);
  EXPECT_TRUE(frame.fg.red > 200 && frame.fg.green > 200 && frame.fg.blue < 120)
      << int(frame.fg.red) << "," << int(frame.fg.green) << "," << int(frame.fg.blue);
  EXPECT_TRUE(frame.bg.blue > 100 && frame.bg.red < 100 && frame.bg.green < 100)
      << int(frame.bg.red) << "," << int(frame.bg.green) << "," << int(frame.bg.blue);
  EXPECT_FALSE(term.cursor_visible()) << "the installer hides the cursor";
  EXPECT_TRUE(fs::exists(root / "C" / "win.dat")) << "swap files on the destination drive";

  term.send(" ");
  const auto status = term.wait_for_exit();
  ASSERT_TRUE(status.has_value()) << "still running after the key";
  EXPECT_EQ(*status, 0);
  EXPECT_FALSE(testing_support::swap_file_below(root));
  EXPECT_TRUE(term.cursor_visible()) << "terminal given back with its cursor";
}

TEST_F(InstallOnTerminal, SigtermOnTheTitleScreenRestoresAndCleansUp) {
  start();
  ASSERT_TRUE(term.wait_for_text("Enter Destination drive:"));
  term.send("C\r");
  ASSERT_TRUE(term.wait_for_text("HIT ANY KEY"));
  ASSERT_TRUE(testing_support::swap_file_below(root));
  term.kill(SIGTERM);
  const auto status = term.wait_for_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 128 + SIGTERM);
  EXPECT_FALSE(testing_support::swap_file_below(root));
  EXPECT_TRUE(term.cursor_visible());
}

TEST_F(InstallOnTerminal, StartUpFailureStaysReadableAfterTheEnd) {
  fs::remove(root / "A" / "install.sys");
  start();
  ASSERT_TRUE(term.wait_for_text("Enter Destination drive:"));
  term.send("C\r");
  const auto status = term.wait_for_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 1);
  EXPECT_TRUE(term.wait_for_text("Install.sys file not found!")) << term.screen_text();
  EXPECT_FALSE(testing_support::swap_file_below(root));
}

}  // namespace
