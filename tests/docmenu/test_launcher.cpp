// The documentation launcher on a headless machine: the menu over its
// background, the reader run with the window system stopped around it, and
// the way back to where the user started.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "docmenu/launcher.h"
#include "platform/machine/machine.h"
#include "tests/support/headless_machine.h"
#include "tests/support/watched_keys.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HeadlessMachine;
using testing_support::keys_of;
using testing_support::WatchedKeys;

// A reader that records where it ran and whether a swap file was there.
const char* const reader_script =
    "#!/bin/sh\n"
    "if [ -e win.dat ] || [ -e menutemp.dat ] || [ -e screen.dat ]; then s=present; else s=none; fi\n"
    "echo \"$(pwd) $s\" >> READER.LOG\n";

// Every picture the program showed, as text.
class RecordingDisplay : public platform::Display {
 public:
  explicit RecordingDisplay(platform::Console& console) : console_(console) {}
  void present(std::span<const std::uint8_t, platform::screen_image_bytes>, int, int,
               platform::CursorShape) override {
    frames.push_back(console_.dump());
  }
  std::vector<std::string> frames;

 private:
  platform::Console& console_;
};

// n characters of the screen from absolute (x, y).
std::string text_at(const platform::Console& con, int x, int y, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += static_cast<char>(con.char_at(x + i, y));
  return text;
}

class Launcher : public ::testing::Test {
 protected:
  // The documentation lives in A:\DOCS; the user starts from C:\WORK.
  HeadlessMachine disks{{'A', 'C'}, 'C'};
  fs::path docs = disks.dir('A') / "DOCS";

  void SetUp() override {
    fs::create_directories(docs);
    fs::create_directories(disks.dir('C') / "WORK");
    ASSERT_EQ(disks.machine().dos.change_directory("C:\\WORK").error, 0);
    disks.write_file('A', "DOCS/tindera.exe", reader_script);
    chmod((docs / "tindera.exe").c_str(), 0755);
  }
  void use_keys(const std::string& text, std::function<void(std::size_t)> watch = {}) {
    if (!watch) watch = [](std::size_t) {};
    disks.machine().keyboard.set_source(std::make_unique<WatchedKeys>(keys_of(text), watch));
  }
  std::string reader_log() { return disks.read_file('A', "DOCS/READER.LOG"); }
  bool swap_file_in_docs() {
    return fs::exists(docs / "win.dat") || fs::exists(docs / "menutemp.dat") ||
           fs::exists(docs / "screen.dat");
  }
};

TEST_F(Launcher, MenuOverTheBackground) {
  std::string picture(4000, ' ');
  picture[0 * 80 + 2] = '\xB1';   // row 1, column 3: on the frame
  picture[7 * 80 + 30] = '\xDB';  // row 8, column 31: under the menu window
  picture[20 * 80 + 10] = '\xDB'; // row 21, column 11: beside it
  disks.write_file('A', "DOCS/tindera.scr", picture);
  bool looked = false;
  use_keys("2\r", [&](std::size_t k) {
    if (k != 0) return;
    looked = true;
    const platform::Console& con = disks.console();
    EXPECT_TRUE(fs::exists(docs / "win.dat")) << "swap files in the program directory";
    EXPECT_EQ(con.char_at(3, 1), 0xB1);
    EXPECT_EQ(con.char_at(11, 21), 0xDB);
    EXPECT_EQ(con.attr_at(11, 21), 0x1E);
    EXPECT_EQ(con.char_at(31, 8), 0) << "the menu window covers the picture";
    EXPECT_EQ(con.char_at(25, 5), 0xC9);
    EXPECT_EQ(con.attr_at(25, 5), 0x1F);
    EXPECT_EQ(con.attr_at(23, 6), 0x08) << "shadow";
    EXPECT_EQ(text_at(con, 27, 6, 19), "1) Read/Print Docs.");
    EXPECT_EQ(text_at(con, 27, 7, 8), "2) Exit.");
    EXPECT_EQ(text_at(con, 34, 9, 8), "Choice ?");
    EXPECT_EQ(con.char_at(44, 9), '1');
  });
  EXPECT_EQ(launcher::run_docmenu("A:\\DOCS\\DOCMENU.EXE"), 0);
  EXPECT_TRUE(looked);
}

TEST_F(Launcher, EnterRunsTheReaderWithoutSwapFilesAndComesBack) {
  bool looked = false;
  use_keys("\r2\r", [&](std::size_t k) {
    if (k != 1) return;  // the first key after the reader returned
    looked = true;
    EXPECT_TRUE(fs::exists(docs / "win.dat")) << "window system started again";
    EXPECT_EQ(disks.console().char_at(44, 9), '1') << "the field shows the last choice";
  });
  EXPECT_EQ(launcher::run_docmenu("A:\\DOCS\\DOCMENU.EXE"), 0);
  EXPECT_TRUE(looked);
  EXPECT_EQ(reader_log(), docs.string() + " none\n");
  EXPECT_FALSE(swap_file_in_docs());
  EXPECT_EQ(disks.machine().dos.current_drive(), 2);
  EXPECT_EQ(disks.machine().dos.current_directory(0).value_or("?"), "C:\\WORK");
}

TEST_F(Launcher, OtherNumbersAskAgainAndEscKeepsTheChoice) {
  // 5 asks again; Esc keeps the choice 1, which runs the reader; 2 ends.
  use_keys("5\r\x1b" "2\r");
  EXPECT_EQ(launcher::run_docmenu("A:\\DOCS\\DOCMENU.EXE"), 0);
  EXPECT_EQ(reader_log(), "");
  use_keys("1\r\x1b" "2\r");
  EXPECT_EQ(launcher::run_docmenu("A:\\DOCS\\DOCMENU.EXE"), 0);
  EXPECT_EQ(reader_log(), docs.string() + " none\n" + docs.string() + " none\n");
}

TEST_F(Launcher, MissingReaderIsReportedAndTheMenuComesBack) {
  fs::remove(docs / "tindera.exe");
  RecordingDisplay display(disks.console());
  disks.console().attach(&display);
  use_keys("\r2\r");
  EXPECT_EQ(launcher::run_docmenu("A:\\DOCS\\DOCMENU.EXE"), launcher::exit_status::reader_failed);
  disks.console().attach(nullptr);
  std::size_t message = display.frames.size();
  for (std::size_t i = 0; i < display.frames.size(); ++i) {
    if (display.frames[i].find("Bad command or file name") != std::string::npos) {
      message = i;
      break;
    }
  }
  ASSERT_LT(message, display.frames.size()) << "the message was never shown";
  bool menu_again = false;
  for (std::size_t i = message + 1; i < display.frames.size(); ++i) {
    menu_again = menu_again || display.frames[i].find("2) Exit.") != std::string::npos;
  }
  EXPECT_TRUE(menu_again);
  EXPECT_FALSE(swap_file_in_docs());
}

TEST_F(Launcher, ExitStatusIsThatOfTheWayBackToTheStartDirectory) {
  // A reader that removes the directory the user started from.
  disks.write_file('A', "DOCS/tindera.exe",
                   "#!/bin/sh\nrm -rf '" + (disks.dir('C') / "WORK").string() + "'\n");
  use_keys("\r2\r");
  EXPECT_EQ(launcher::run_docmenu("A:\\DOCS\\DOCMENU.EXE"), launcher::exit_status::not_returned);
  EXPECT_EQ(disks.machine().dos.current_drive(), 2) << "the start drive is selected again";
}

}  // namespace
