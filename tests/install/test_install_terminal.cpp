// The real install program on a pseudo-terminal under a terminal emulator:
// what a person sees, and the terminal and disks it leaves behind.
#include <gtest/gtest.h>

#include <signal.h>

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
using testing_support::build_program;
using testing_support::read_text;
using testing_support::VtermTerminal;

// Starts the install program on the terminal in root/A, with drives A and C
// mapped to root/A and root/C.
// host_programs: WINLIB_HOST_PROGRAMS (empty: the default, the sandbox).
::testing::AssertionResult start_install(VtermTerminal& term, const fs::path& root,
                                         const std::string& host_programs = "") {
  std::string error;
  if (!term.start(build_program("install"), {},
                  {{"WINLIB_DRIVES",
                    "A=" + (root / "A").string() + ",C=" + (root / "C").string()},
                   {"WINLIB_HOST_PROGRAMS", host_programs}},
                  root / "A", &error))
    return ::testing::AssertionFailure() << error;
  return ::testing::AssertionSuccess();
}

// Destination C, then the key on the title screen: the mode menu is up.
::testing::AssertionResult walk_to_mode_menu(VtermTerminal& term) {
  if (!term.wait_for_text("Enter Destination drive:"))
    return ::testing::AssertionFailure() << term.screen_text();
  term.send("C\r");
  if (!term.wait_for_text("HIT ANY KEY"))
    return ::testing::AssertionFailure() << term.screen_text();
  term.send(" ");
  if (!term.wait_for_text("Default is install"))
    return ::testing::AssertionFailure() << term.screen_text();
  return ::testing::AssertionSuccess();
}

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
  void start() { ASSERT_TRUE(start_install(term, root)); }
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
  ASSERT_TRUE(term.wait_for_text("Choice ?")) << term.screen_text();
  // "1) Install" at column 5 of window row 3: absolute column 24, row 7.
  EXPECT_EQ(term.cell(24, 7).ch, U'1') << term.row_text(7);
  EXPECT_EQ(term.cell(25, 7).ch, U')');
  // Window 1 in its double frame from column 20 of row 5.
  EXPECT_EQ(term.cell(20, 5).ch, U'╔');
  EXPECT_EQ(term.cell(48, 13).ch, U'╝');
  term.kill(SIGTERM);
  const auto status = term.wait_for_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 128 + SIGTERM);
  EXPECT_FALSE(testing_support::swap_file_below(root));
  EXPECT_TRUE(term.cursor_visible()) << "terminal given back with its cursor";
}

// The sample disk installed as a person does it: package 2 into C:\DEMO,
// then removed again by a second run, with a file of the user's kept.
TEST_F(InstallOnTerminal, InstallsPackageTwoThenDeinstallsIt) {
  const fs::path demo = root / "C" / "DEMO";
  start();
  ASSERT_TRUE(walk_to_mode_menu(term));
  term.send("\r");  // Enter keeps Installation
  ASSERT_TRUE(term.wait_for_text(" About this package ")) << term.screen_text();
  EXPECT_TRUE(term.wait_for_text("A small sample package for the installer."));
  EXPECT_NE(term.row_text(25).find(" PgUp/PgDn/Home/End ESC "), std::string::npos) << term.row_text(25);
  term.send("\x1b[6~");  // PgDn: the last page stays
  term.send("\x1b");
  ASSERT_TRUE(term.wait_for_text(" Installation Package ")) << term.screen_text();
  EXPECT_TRUE(term.wait_for_text("Program files only"));
  term.send("2\r");
  ASSERT_TRUE(term.wait_for_text(" Installation Paths ")) << term.screen_text();
  EXPECT_TRUE(term.wait_for_text("Tools directory"));
  EXPECT_TRUE(term.wait_for_text("C:\\DEMO\\BIN"));
  term.send("\r\r");
  ASSERT_TRUE(term.wait_for_text("Installation paths OK ?")) << term.screen_text();
  term.send("\r");
  ASSERT_TRUE(term.wait_for_text("Installation is complete.")) << term.screen_text();
  EXPECT_EQ(read_text(demo / "DEMO.EXE"), read_text(root / "A" / "PROG" / "DEMO.EXE"));
  EXPECT_EQ(read_text(demo / "DEMO.HLP"), read_text(root / "A" / "PROG" / "DEMO.HLP"));
  EXPECT_EQ(read_text(demo / "DEMO.CFG"), read_text(root / "A" / "CONFIG" / "DEMO.INI"))
      << "written by the batch file";
  EXPECT_EQ(read_text(demo / "BIN" / "DEMOTOOL.EXE"),
            read_text(root / "A" / "PROG" / "BIN" / "DEMOTOOL.EXE"));
  EXPECT_FALSE(fs::exists(demo / "WELCOME.TXT")) << "the follow-up call comes after the key";
  term.send(" ");
  auto status = term.wait_for_exit();
  ASSERT_TRUE(status.has_value()) << term.screen_text();
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(read_text(demo / "WELCOME.TXT"), read_text(root / "A" / "CONFIG" / "WELCOME.TXT"))
      << "the follow-up call's note";
  EXPECT_FALSE(testing_support::swap_file_below(root));
  EXPECT_TRUE(term.in_normal_mode());

  // The user's own settings: the deinstallation's probe finds them.
  std::ofstream(demo / "DEMO.USR") << "mine\r\n";
  VtermTerminal second{25, 80};
  ASSERT_TRUE(start_install(second, root));
  ASSERT_TRUE(walk_to_mode_menu(second));
  second.send("2\r");
  ASSERT_TRUE(second.wait_for_text(" Removing the package ")) << second.screen_text();
  second.send("\x1b");
  ASSERT_TRUE(second.wait_for_text(" Deinstallation Package ")) << second.screen_text();
  second.send("2\r");
  ASSERT_TRUE(second.wait_for_text(" Deinstallation Paths ")) << second.screen_text();
  second.send("\r\r");
  ASSERT_TRUE(second.wait_for_text("Deinstallation paths OK ?")) << second.screen_text();
  second.send("\r");
  ASSERT_TRUE(second.wait_for_text("Deinstallation is complete.")) << second.screen_text();
  second.send(" ");
  status = second.wait_for_exit();
  ASSERT_TRUE(status.has_value()) << second.screen_text();
  EXPECT_EQ(*status, 0);
  for (const char* gone : {"DEMO.EXE", "DEMO.HLP", "WELCOME.TXT", "BIN"})
    EXPECT_FALSE(fs::exists(demo / gone)) << gone;
  EXPECT_EQ(read_text(demo / "DEMO.USR"), "mine\r\n") << "the user's file";
  EXPECT_TRUE(fs::exists(demo / "DEMO.CFG")) << "kept because the probe found DEMO.USR";
  EXPECT_FALSE(testing_support::swap_file_below(root));
  second.kill(SIGKILL);
  second.wait_for_exit();
}

// SIGTERM or SIGHUP while an install command runs: the command is ended,
// the terminal restored and the swap files deleted.
TEST(InstallOnTerminalSignals, SignalDuringAnInstallCommand) {
  for (const int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGHUP");
    testing_support::TempTree tree{"install-sig"};
    const fs::path root = tree.root();
    fs::create_directories(root / "A");
    fs::create_directories(root / "C");
    std::ofstream(root / "A" / "install.sys", std::ios::binary)
        << "Slow Suite\r\n<<MENU>>\r\nSlow\r\n<<PATH>><1>\r\nSLOW\r\n<<COMAND>><1><1>\r\n"
           "<A:\\WAIT>\r\n<<END>>\r\n";
    const fs::path marker = root / "started";
    std::ofstream(root / "A" / "WAIT") << "#!/bin/sh\necho $$ > " << marker.string()
                                       << ".tmp\nmv " << marker.string() << ".tmp "
                                       << marker.string() << "\nexec sleep 30\n";
    fs::permissions(root / "A" / "WAIT", fs::perms::owner_all, fs::perm_options::add);
    VtermTerminal term{25, 80};
    // As the user: the command writes its process id outside the drives.
    ASSERT_TRUE(start_install(term, root, "direct"));
    ASSERT_TRUE(walk_to_mode_menu(term));
    term.send("\r");
    ASSERT_TRUE(term.wait_for_text(" Installation Package "));
    term.send("\r");
    ASSERT_TRUE(term.wait_for_text(" Installation Paths "));
    term.send("\r");
    ASSERT_TRUE(term.wait_for_text("Installation paths OK ?"));
    term.send("\r");
    ASSERT_TRUE(term.wait_until([&] { return fs::exists(marker); })) << term.screen_text();
    const int child = std::stoi(read_text(marker));
    term.kill(sig);
    const auto status = term.wait_for_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 128 + sig);
    EXPECT_FALSE(testing_support::swap_file_below(root));
    EXPECT_TRUE(term.in_normal_mode()) << "terminal restored";
    EXPECT_TRUE(term.cursor_visible());
    EXPECT_TRUE(fs::is_directory(root / "C" / "SLOW")) << "what was done stays";
    EXPECT_TRUE(term.wait_until([&] { return ::kill(child, 0) != 0; }))
        << "the install command still runs";
    if (::kill(child, 0) == 0) ::kill(child, SIGKILL);
  }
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

// The most common default size, 80 x 24: the whole installation, with the
// rows that matter in view. The drive prompt sits on the top row, the title
// screen's prompt and the viewer's keys on the bottom one.
TEST(InstallOnShortTerminal, WholeInstallationIn24Rows) {
  testing_support::TempTree tree{"install-24"};
  const fs::path root = tree.root();
  fs::copy(build_path("examples/disk"), root / "A", fs::copy_options::recursive);
  fs::create_directories(root / "C");
  VtermTerminal term{24, 80};
  ASSERT_TRUE(start_install(term, root));
  ASSERT_TRUE(term.wait_for_text("Enter Destination drive:")) << term.screen_text();
  EXPECT_EQ(term.row_text(1).find("Enter Destination drive:"), 0u) << term.screen_text();
  term.send("C\r");
  ASSERT_TRUE(term.wait_for_text("HIT ANY KEY")) << term.screen_text();
  EXPECT_NE(term.row_text(24).find("HIT ANY KEY"), std::string::npos) << term.screen_text();
  EXPECT_EQ(term.cell(80, 1).ch, U'\u25B2') << "the mark of the row left out above";
  term.send(" ");
  ASSERT_TRUE(term.wait_for_text("Default is install")) << term.screen_text();
  term.send("\r");
  // The viewer's keys on the bottom row have more words than its title on
  // the top one: the top row goes.
  ASSERT_TRUE(term.wait_for_text(" PgUp/PgDn/Home/End ESC ")) << term.screen_text();
  EXPECT_TRUE(term.wait_until([&] { return term.cell(80, 1).ch == U'\u25B2'; }))
      << term.screen_text();
  term.send("\x1b");
  ASSERT_TRUE(term.wait_for_text(" Installation Package ")) << term.screen_text();
  term.send("2\r");
  ASSERT_TRUE(term.wait_for_text("C:\\DEMO\\BIN")) << term.screen_text();
  term.send("\r\r");
  ASSERT_TRUE(term.wait_for_text("Installation paths OK ?")) << term.screen_text();
  term.send("\r");
  ASSERT_TRUE(term.wait_for_text("Installation is complete.")) << term.screen_text();
  term.send(" ");
  const auto status = term.wait_for_exit();
  ASSERT_TRUE(status.has_value()) << term.screen_text();
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(fs::exists(root / "C" / "DEMO" / "BIN" / "DEMOTOOL.EXE"));
  EXPECT_TRUE(fs::exists(root / "C" / "DEMO" / "WELCOME.TXT"));
  EXPECT_TRUE(term.in_normal_mode());
}

// A copy of thousands of files never waits for a key, where the screen is
// otherwise drawn: its names must still scroll by while it works.
TEST(InstallOnTerminalLongCopy, NamesScrollWhileTheCopyWorks) {
  testing_support::TempTree tree{"install-long-copy"};
  const fs::path root = tree.root();
  const fs::path many = root / "A" / "MANY";
  fs::create_directories(many);
  fs::create_directories(root / "C");
  constexpr int files = 4000;
  const std::string bytes(2048, 'x');
  for (int i = 0; i < files; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.TXT", i);
    std::ofstream(many / name) << bytes;
  }
  std::ofstream(root / "A" / "install.sys", std::ios::binary)
      << "Many files\r\n<<MENU>>\r\nAll of them\r\n<<PATH>><1>\r\nDEST\r\n<<LABLE>><1>\r\n"
         "Directory\r\n<<COMAND>><1><1>\r\n<COPY A:\\MANY\\*.*>\r\n<<END>>\r\n";
  VtermTerminal term{25, 80};
  ASSERT_TRUE(start_install(term, root));
  ASSERT_TRUE(walk_to_mode_menu(term));
  term.send("\r");
  ASSERT_TRUE(term.wait_for_text("All of them")) << term.screen_text();
  term.send("\r");
  ASSERT_TRUE(term.wait_for_text("C:\\DEST\\")) << term.screen_text();
  term.send("\r");  // the path as offered
  ASSERT_TRUE(term.wait_for_text("paths OK ?")) << term.screen_text();
  int copied_when_seen = -1;
  auto copied = [&] {
    int n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(root / "C" / "DEST", ec), end; !ec && it != end;
         it.increment(ec))
      n += it->path().extension() == ".TXT" ? 1 : 0;
    return n;
  };
  term.send("\r");
  ASSERT_TRUE(term.wait_until([&] {
    const std::string screen = term.screen_text();
    if (screen.find("File(s) copied") != std::string::npos) return true;
    if (screen.find("A:\\MANY\\F") == std::string::npos) return false;
    if (copied_when_seen < 0) copied_when_seen = copied();
    return true;
  })) << term.screen_text();
  EXPECT_GE(copied_when_seen, 0) << "no name was shown before the copy ended";
  EXPECT_LT(copied_when_seen, files) << "the names came only when the copy was done";
  ASSERT_TRUE(term.wait_for_text("Installation is complete.", std::chrono::seconds(60)))
      << term.screen_text();
  EXPECT_EQ(copied(), files);
  term.send(" ");
  EXPECT_EQ(term.wait_for_exit(), std::optional<int>(0));
}
