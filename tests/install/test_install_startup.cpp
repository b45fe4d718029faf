// The installer's start-up and shutdown on a headless machine: the drive
// prompt, the script check, the title screen, and what is left on the disks.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "install/install_program.h"
#include "install/install_log.h"
#include "install/installer_state.h"
#include "platform/machine/machine.h"
#include "tests/support/child_run.h"
#include "tests/support/dos_disk.h"
#include "tests/support/headless_machine.h"
#include "tests/support/read_only_mount.h"
#include "tests/support/watched_keys.h"
#include "winlib/window_manager.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HeadlessMachine;
using testing_support::keys_of;
using testing_support::WatchedKeys;

const std::string script =
    "Demo Suite 2.1 Setup\r\n"  // 20 characters
    "<<MENU>>\r\n"
    "Full installation\r\n"
    "<<END>>\r\n";

// The keys of the dialogue after the title screen for this script, whose
// one package has no path: the mode, the package, the paths question (asked
// at once), the success window.
const std::string dialogue = "\r\r\r ";

bool any_swap_file_in(const fs::path& dir) {
  for (const char* name : {"win.dat", "menutemp.dat", "screen.dat"}) {
    if (fs::exists(dir / name)) return true;
  }
  return false;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class InstallStartup : public ::testing::Test {
 protected:
  HeadlessMachine disks{{'A', 'C'}, 'A'};
  void TearDown() override { installer::state() = installer::InstallerState{}; }
};

TEST_F(InstallStartup, DriveBeyondTheLastOneIsRefused) {
  // A and C mapped: DOS counts five drives, A to E.
  disks.write_file('A', "install.sys", script);
  disks.keys().type("F\r");
  EXPECT_EQ(installer::run_install_program(), 1);
  EXPECT_EQ(trimmed(disks.console().row_text(1)), "Enter Destination drive: F");
  // Enter ended the typed line, then the message begins with a line break.
  EXPECT_EQ(trimmed(disks.console().row_text(2)), "");
  EXPECT_EQ(trimmed(disks.console().row_text(3)), "Ivalid drive !");
  EXPECT_FALSE(any_swap_file_in(disks.dir('A')));
  EXPECT_FALSE(any_swap_file_in(disks.dir('C')));
}

TEST_F(InstallStartup, CharacterThatIsNoDriveLetterIsRefusedAtThePrompt) {
  disks.write_file('A', "install.sys", script);
  for (const char* typed : {"1\r", "?\r"}) {
    disks.console().clear_screen();
    disks.keys().type(typed);
    EXPECT_EQ(installer::run_install_program(), 1) << typed;
    EXPECT_EQ(trimmed(disks.console().row_text(3)), "Ivalid drive !") << typed;
  }
}

// The typed letter decides, with the drives there are, whether the run goes
// on and where the swap files go: the root of a drive A-G that is not the
// current one (dest_drive then gets its colon), else the current directory.
// The distribution disk is A:\DISK, so that root and current directory differ.
struct DestinationRow {
  const char* name;
  std::string extra_drives;  // mapped besides A and C
  const char* typed;
  const char* dest_drive;  // as the title screen finds it
  char swap_drive;         // host drive and folder of the swap files
  const char* swap_folder;
};

TEST(InstallDestination, LetterPlacesTheSwapFiles) {
  const DestinationRow rows[] = {
      // A, C and E mapped: DOS counts five drives, and E is the last.
      {"e, the last of five drives, is accepted", "E", "e", "E:", 'E', ""},
      {"g is the last letter for a drive root", "G", "g", "G:", 'G', ""},
      {"the current drive: current directory", "", "a", "A", 'A', "DISK"},
      {"h is past g: current directory", "H", "H", "H", 'A', "DISK"},
  };
  for (const DestinationRow& row : rows) {
    SCOPED_TRACE(row.name);
    installer::state() = installer::InstallerState{};
    HeadlessMachine m{{'A', 'C'}, 'A'};
    const std::string drives = "AC" + row.extra_drives;
    for (char d : row.extra_drives) {
      fs::create_directories(m.dir(d));
      platform::dos().map_drive(d - 'A', m.dir(d).string());
    }
    m.write_file('A', "DISK/install.sys", script);
    ASSERT_EQ(platform::dos().change_directory("A:\\DISK").error, 0);

    bool looked = false;
    auto watch = [&](std::size_t key_index) {
      if (key_index != 2) return;  // the key on the title screen
      looked = true;
      EXPECT_STREQ(installer::state().dest_drive.data(), row.dest_drive);
      for (char d : drives) {
        for (const char* folder : {"", "DISK"}) {
          const bool expected = d == row.swap_drive && std::string(folder) == row.swap_folder;
          EXPECT_EQ(any_swap_file_in(m.dir(d) / folder), expected) << d << ":\\" << folder;
        }
      }
      EXPECT_TRUE(fs::exists(m.dir(row.swap_drive) / row.swap_folder / "win.dat"));
    };
    m.machine().keyboard.set_source(
        std::make_unique<WatchedKeys>(keys_of(std::string(row.typed) + "\r " + dialogue), watch));
    EXPECT_EQ(installer::run_install_program(), 0);
    EXPECT_TRUE(looked) << "the title screen was not reached";
    for (char d : drives) {
      EXPECT_FALSE(any_swap_file_in(m.dir(d))) << d;
      EXPECT_FALSE(any_swap_file_in(m.dir(d) / "DISK")) << d;
    }
  }
  installer::state() = installer::InstallerState{};
}

TEST_F(InstallStartup, MissingScriptEndsWithMessageAndNoSwapFile) {
  disks.keys().type("C\r");
  EXPECT_EQ(installer::run_install_program(), 1);
  const std::string screen = disks.console().dump();
  EXPECT_NE(screen.find("Install.sys file not found!"), std::string::npos) << screen;
  EXPECT_FALSE(any_swap_file_in(disks.dir('A')));
  EXPECT_FALSE(any_swap_file_in(disks.dir('C')));
  EXPECT_EQ(installer::state().menu_entries, nullptr) << "tables released";
}

TEST_F(InstallStartup, TitleScreenThenCleanShutdown) {
  disks.write_file('A', "install.sys", script);
  bool checked = false;
  auto watch = [&](std::size_t key_index) {
    if (key_index != 2) return;  // the key on the title screen
    checked = true;
    platform::Console& con = disks.console();
    // Lower-case c while A is current: swap files in the root of C.
    EXPECT_STREQ(installer::state().dest_drive.data(), "C:");
    EXPECT_TRUE(fs::exists(disks.dir('C') / "win.dat"));
    EXPECT_FALSE(any_swap_file_in(disks.dir('A')));
    // Frame in yellow on blue, the 20-character title from column 30 of row 19.
    EXPECT_EQ(con.char_at(1, 1), 0xDA);
    EXPECT_EQ(con.char_at(80, 25), 0xD9);
    EXPECT_EQ(con.attr_at(40, 12), 0x1E);
    EXPECT_EQ(con.char_at(29, 19), 0);
    EXPECT_EQ(con.char_at(30, 19), 'D');
    EXPECT_EQ(con.char_at(49, 19), 'p');
    EXPECT_EQ(con.char_at(1, 25), 0xC0);
    EXPECT_EQ(con.char_at(2, 25), 0xC4);
    std::string prompt;
    for (int x = 35; x < 47; ++x) prompt += static_cast<char>(con.char_at(x, 25));
    EXPECT_EQ(prompt, " HIT ANY KEY");
  };
  std::vector<std::uint16_t> keys = keys_of("c\r " + dialogue);
  disks.machine().keyboard.set_source(std::make_unique<WatchedKeys>(keys, watch));

  EXPECT_EQ(installer::run_install_program(), 0);
  EXPECT_TRUE(checked);
  EXPECT_FALSE(any_swap_file_in(disks.dir('C')));
  EXPECT_FALSE(any_swap_file_in(disks.dir('A')));
  EXPECT_EQ(trimmed(disks.console().row_text(1)), "") << "the last CLS cleared the screen";
  EXPECT_EQ(installer::state().script_line, nullptr) << "tables released";
}

class TitleScreen : public ::testing::Test {
 protected:
  HeadlessMachine disks{{'A', 'C'}, 'A'};
  std::array<char, 3> swap_drive{};
  void SetUp() override { winlib::init_window(6, 2, 2, swap_drive.data(), 1); }
  void TearDown() override { winlib::end_window(); }
};

TEST_F(TitleScreen, BottomFrameLineIsUnbrokenAfterTheKey) {
  disks.keys().type(" ");
  installer::show_title_screen("Demo");
  const platform::Console& con = disks.console();
  EXPECT_EQ(con.char_at(1, 25), 0xC0);
  for (int x = 2; x <= 79; ++x) EXPECT_EQ(con.char_at(x, 25), 0xC4) << "column " << x;
  EXPECT_EQ(con.char_at(80, 25), 0xD9);
  EXPECT_EQ(con.attr_at(40, 25), 0x1E);
  EXPECT_EQ(disks.keys().left(), 0u) << "the key was taken";
}

TEST_F(TitleScreen, PictureShowsThroughWhereItIsNotBlank) {
  std::string picture(4000, ' ');
  picture[2 * 80 + 4] = '\xDB';  // row 3, column 5
  disks.write_file('A', "install.scr", picture);
  disks.keys().type(" ");
  installer::show_title_screen("Demo");
  const platform::Console& con = disks.console();
  EXPECT_EQ(con.char_at(5, 3), 0xDB);
  EXPECT_EQ(con.attr_at(5, 3), 0x1E);
  EXPECT_EQ(con.char_at(1, 1), 0xDA) << "blank picture cells keep the frame";
}

TEST_F(InstallStartup, OverlongTitleIsCutToFitInsideTheFrame) {
  // No carriage return in the first 256 bytes at all.
  disks.write_file('A', "install.sys", std::string(300, 'T'));
  bool checked = false;
  auto watch = [&](std::size_t key_index) {
    if (key_index != 2) return;
    checked = true;
    const platform::Console& con = disks.console();
    EXPECT_EQ(con.char_at(1, 19), 0xB3) << "the frame is intact";
    EXPECT_EQ(con.char_at(80, 19), 0xB3);
    // 76 characters centred: columns 2 to 77.
    EXPECT_EQ(con.char_at(2, 19), 'T');
    EXPECT_EQ(con.char_at(77, 19), 'T');
    EXPECT_EQ(con.char_at(78, 19), 0);
    EXPECT_EQ(con.char_at(1, 20), 0xB3) << "nothing wrapped onto the next row";
    EXPECT_EQ(con.char_at(2, 20), 0);
  };
  // The dialogue then finds no line it can read: the information files and
  // the package menu each report their failure, a key for each.
  disks.machine().keyboard.set_source(std::make_unique<WatchedKeys>(keys_of("C\r \r  "), watch));
  EXPECT_EQ(installer::run_install_program(), installer::exit_status::not_completed);
  EXPECT_TRUE(checked);
}

}  // namespace

namespace {

TEST_F(InstallStartup, LogThatCannotBeWrittenStopsTheStart) {
  // A pipe with no reader is refused at once instead of holding the start.
  const fs::path fifo = disks.dir('C') / "log.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(disks.dir('C') / "cd");
  // A file the user may not write (root writes any: the read-only medium
  // stands for it then).
  const fs::path read_only = disks.dir('C') / "read-only.log";
  std::ofstream(read_only).flush();
  fs::permissions(read_only, fs::perms::owner_read, fs::perm_options::replace);
  struct Row {
    fs::path log;
    const char* reason;
    bool on_read_only_medium = false;  // its folder mounted read-only
  } rows[] = {{disks.dir('C') / "no-such-folder" / "install.log", "No such file"},
              {fifo, "pipe"},
              {disks.dir('C'), "Is a directory"},
              {read_only, "Permission denied"},
              {disks.dir('C') / "cd" / "install.log", "Read-only file system", true},
              // Opens, but its first line does not go in.
              {"/dev/full", "No space left on device"}};
  // The start with the row's log: its result and what it said.
  const auto start_with = [&](const Row& r) {
    disks.write_file('A', "install.sys", script);
    installer::state().install_log = r.log.string();
    disks.keys().type("C\r ");
    disks.console().clear_screen();
    const int result = installer::run_install_program();
    std::string said = testing_support::screen_text(disks.console());
    std::erase(said, '\n');
    const bool swap_left = any_swap_file_in(disks.dir('C'));
    return std::to_string(result) + " " + said + (swap_left ? " [swap]" : "");
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.log.string());
    if (r.log == read_only && geteuid() == 0) {
      std::printf("skipped: root may write %s\n", r.log.c_str());
      continue;
    }
    const bool system_file = !r.log.string().starts_with(disks.dir('C').string());
    if (system_file && !fs::exists(r.log)) {
      std::printf("skipped: no %s on this system\n", r.log.c_str());
      continue;
    }
    std::string outcome;
    if (r.on_read_only_medium) {
      if (!testing_support::can_mount_read_only()) {
        std::printf("skipped: this process may not mount\n");
        continue;
      }
      outcome = testing_support::run_in_child([&] {
                  if (!testing_support::mount_read_only(r.log.parent_path())) std::_Exit(3);
                  std::fputs(start_with(r).c_str(), stdout);
                  std::fflush(stdout);
                  std::_Exit(0);
                }).output;
    } else {
      outcome = start_with(r);
    }
    EXPECT_EQ(outcome.rfind("1 ", 0), 0u) << outcome;
    EXPECT_NE(outcome.find("Can't write the install log"), std::string::npos) << outcome;
    // The screen breaks the message into rows wherever it must.
    const auto words = [](std::string text) {
      std::erase(text, ' ');
      return text;
    };
    EXPECT_NE(words(outcome).find(words(r.reason)), std::string::npos) << outcome;
    EXPECT_EQ(outcome.find("[swap]"), std::string::npos) << outcome;
  }
}

// What the script puts in a command line is logged with its control
// characters in caret form: an escape sequence in a log shown in a terminal
// acts on the terminal.
TEST_F(InstallStartup, TheLogShowsControlCharactersAsCarets) {
  const fs::path log = disks.dir('C') / "install.log";
  installer::state().install_log = log.string();
  installer::log_command("ECHO \x1b]0;title\x07\rX\x7f", 0);
  EXPECT_EQ(disks.read_file('C', "install.log"), "A:\\> ECHO ^[]0;title^G^MX^? => 0\n");
}

// A log that fills up is said once on the screen, and the run goes on.
TEST_F(InstallStartup, ALogThatCannotTakeMoreIsSaidOnce) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  installer::state().install_log = "/dev/full";
  disks.console().clear_screen();
  installer::log_command("COPY A B", 0);
  installer::log_command("COPY C D", 0);
  EXPECT_EQ(testing_support::screen_text(disks.console()),
            "Install log not written: /dev/full: No space left on device");
}

}  // namespace
