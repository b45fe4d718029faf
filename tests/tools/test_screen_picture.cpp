// Text pictures made into screen files and back: the byte order mark, tabs,
// line ends, glyphs, the errors with their places, and the round trip.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"
#include "tools/screen_picture.h"

namespace {

namespace fs = std::filesystem;
using screen_picture::Note;
using screen_picture::picture_to_screens;

std::string notes_of(const std::vector<Note>& notes) {
  std::string s;
  for (const Note& n : notes) {
    s += "\n  " + std::to_string(n.line) + ":" + std::to_string(n.column) + " " +
         (n.error ? "error " : "note ") + n.text;
  }
  return s.empty() ? " (none)" : s;
}

struct CellRow {
  const char* name;
  std::string picture;
  int x, y;           // cell from 1
  std::uint8_t byte;  // its character
  std::size_t screens;
  bool tab_note;
};

TEST(ScreenPicture, CellsOfPictures) {
  const CellRow rows[] = {
      {"plain ASCII", "ab\n", 2, 1, 'b', 1, false},
      {"byte order mark skipped", "\xEF\xBB\xBFX\n", 1, 1, 'X', 1, false},
      {"CR LF ends a line", "a\r\nb\r\n", 1, 2, 'b', 1, false},
      {"last line without a line end", "a\nb", 1, 2, 'b', 1, false},
      {"box glyph", "\xE2\x95\x94\n", 1, 1, 0xC9, 1, false},  // ╔
      {"block glyph", "\xE2\x96\x91\n", 1, 1, 0xB0, 1, false},  // ░
      {"picture character", "\xE2\x98\xBA\n", 1, 1, 0x01, 1, false},  // ☺
      {"tab to column 9", "\tX\n", 9, 1, 'X', 1, true},
      {"tab after 3 characters to column 9", "abc\tX\n", 9, 1, 'X', 1, true},
      {"tab at column 9 to column 17", "12345678\tX\n", 17, 1, 'X', 1, true},
      {"blank fill after a short line", "a\n", 80, 1, ' ', 1, false},
      {"line 80 characters long", std::string(79, '.') + "Z\n", 80, 1, 'Z', 1, false},
      {"26 lines make two screens", std::string(25, '\n') + "Q\n", 1, 26, 'Q', 2, false},
      {"empty picture is one blank screen", "", 1, 1, ' ', 1, false},
  };
  for (const CellRow& row : rows) {
    const auto out = picture_to_screens(row.picture);
    ASSERT_EQ(out.bytes.size(), row.screens * 2000) << row.name << notes_of(out.notes);
    const std::size_t at = static_cast<std::size_t>((row.y - 1) * 80 + (row.x - 1));
    EXPECT_EQ(out.bytes[at], row.byte) << row.name;
    const bool noted = !out.notes.empty() && out.notes[0].text.find("tab") != std::string::npos;
    EXPECT_EQ(noted, row.tab_note) << row.name << notes_of(out.notes);
  }
}

struct ErrorRow {
  const char* name;
  std::string picture;
  int line, column;
  const char* text;
};

TEST(ScreenPicture, ErrorsNameTheirPlaceAndWriteNothing) {
  const ErrorRow rows[] = {
      {"81 characters", "ok\n" + std::string(81, 'x') + "\n", 2, 0, "longer than 80"},
      {"glyph outside code page 437", "ab\xE2\x82\xAC\n", 1, 3, "U+20AC has no code page 437"},
      {"stray continuation byte", "a\x80\n", 1, 2, "not UTF-8"},
      {"cut sequence at the end", "abc\xE2\x95", 1, 4, "not UTF-8"},
      {"overlong encoding of a slash", "\xC0\xAF\n", 1, 1, "not UTF-8"},
      {"tab past column 80", std::string(80, '.') + "\tX\n", 1, 81, "past column 80"},
  };
  for (const ErrorRow& row : rows) {
    const auto out = picture_to_screens(row.picture);
    EXPECT_TRUE(out.bytes.empty()) << row.name;
    const bool found = std::any_of(out.notes.begin(), out.notes.end(), [&](const Note& n) {
      return n.error && n.line == row.line && n.column == row.column &&
             n.text.find(row.text) != std::string::npos;
    });
    EXPECT_TRUE(found) << row.name << notes_of(out.notes);
  }
}

std::string read_file(const fs::path& p) { return testing_support::read_text(p); }

TEST(ScreenPicture, SamplePicturesComeBackFromTheirScreenFiles) {
  for (const char* name : {"examples/disk/install.scr.txt", "examples/docs/tindera.scr.txt"}) {
    std::string picture = read_file(fs::path(WINLIB_SOURCE_DIR) / name);
    ASSERT_FALSE(picture.empty()) << name;
    const auto screens = picture_to_screens(picture);
    ASSERT_FALSE(screens.bytes.empty()) << name << notes_of(screens.notes);
    std::string back;
    ASSERT_TRUE(screen_picture::screens_to_picture(screens.bytes, back)) << name;
    // The same screens again from the picture that came back.
    EXPECT_EQ(picture_to_screens(back).bytes, screens.bytes) << name;
    EXPECT_EQ(std::count(back.begin(), back.end(), '\n'), 25) << name;
  }
}

TEST(ScreenPicture, ReverseTurnsNulIntoBlankAndRefusesCutScreens) {
  std::vector<std::uint8_t> screen(2000, 0);
  screen[0] = 0xC9;
  screen[2] = 'A';
  screen[81] = 0x01;
  std::string picture;
  ASSERT_TRUE(screen_picture::screens_to_picture(screen, picture));
  EXPECT_EQ(picture.substr(0, picture.find('\n')), "\xE2\x95\x94 A");
  EXPECT_EQ(picture.substr(picture.find('\n') + 1, 5), " \xE2\x98\xBA\n");
  std::vector<std::uint8_t> cut(3000, ' ');
  EXPECT_FALSE(screen_picture::screens_to_picture(cut, picture));
  EXPECT_TRUE(picture.empty());
}

TEST(Mkscreen, NotesTabsAndWritesReversePicture) {
  testing_support::TempTree dir("mkscreen");
  std::ofstream(dir / "p.txt") << "\xEF\xBB\xBF" << "a\tb\n";
  const auto mkscreen = testing_support::build_program("mkscreen");
  const auto made = testing_support::run_program(mkscreen, {"p.txt", "p.scr"}, dir.root(), {});
  EXPECT_EQ(made.status, 0) << made.output;
  EXPECT_NE(made.output.find("p.txt:1:2: note: tab expanded"), std::string::npos) << made.output;
  EXPECT_EQ(fs::file_size(dir / "p.scr"), 2000u);

  const auto back =
      testing_support::run_program(mkscreen, {"--reverse", "p.scr", "back.txt"}, dir.root(), {});
  EXPECT_EQ(back.status, 0) << back.output;
  EXPECT_EQ(read_file(dir / "back.txt").substr(0, 11), "a       b\n\n");

  std::ofstream(dir / "bad.txt") << "\xE2\x82\xAC\n";
  const auto bad = testing_support::run_program(mkscreen, {"bad.txt", "bad.scr"}, dir.root(), {});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.output.find("bad.txt:1:1: error: U+20AC"), std::string::npos) << bad.output;
  EXPECT_FALSE(fs::exists(dir / "bad.scr"));

  const auto help = testing_support::run_program(mkscreen, {"--help"}, dir.root(), {});
  EXPECT_EQ(help.status, 0);
  for (const char* rule : {"transparent", "80 x 25", "code page 437"}) {
    EXPECT_NE(help.output.find(rule), std::string::npos) << rule;
  }
}

// Inputs that cannot be read and outputs that cannot be written: status 1
// with the reason, and nothing written or removed that mkscreen did not make.
TEST(Mkscreen, UnreadableInputAndUnwritableOutputFailWithTheReason) {
  testing_support::TempTree dir("mkscreen");
  std::ofstream(dir / "p.txt") << "ab\n";
  fs::create_directories(dir / "folder");
  const auto mkscreen = testing_support::build_program("mkscreen");
  struct Row {
    std::vector<std::string> args;
    const char* message;
  };
  const Row rows[] = {
      {{"folder", "x.scr"}, "cannot read folder: Is a directory"},
      {{"missing.txt", "x.scr"}, "cannot read missing.txt: No such file or directory"},
      {{"--reverse", "folder", "x.txt"}, "cannot read folder: Is a directory"},
      {{"p.txt", "no/such/x.scr"}, "cannot write no/such/x.scr: No such file or directory"},
  };
  for (const Row& row : rows) {
    const auto run = testing_support::run_program(mkscreen, row.args, dir.root(), {});
    EXPECT_EQ(run.status, 1) << row.args[0] << ": " << run.output;
    EXPECT_NE(run.output.find(row.message), std::string::npos) << row.args[0] << ": " << run.output;
    EXPECT_FALSE(fs::exists(dir / "x.scr")) << row.args[0];
    EXPECT_FALSE(fs::exists(dir / "x.txt")) << row.args[0];
  }

  // A device that takes no bytes: the write fails and the device stays.
  const fs::path full = dir / "full";
  if (testing_support::run_program("/usr/bin/mknod", {full.string(), "c", "1", "7"}, dir.root(), {})
          .status != 0) {
    GTEST_SKIP() << "no device node can be made here";
  }
  const auto run = testing_support::run_program(mkscreen, {"p.txt", "full"}, dir.root(), {});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("cannot write full: No space left on device"), std::string::npos)
      << run.output;
  EXPECT_TRUE(fs::is_character_file(full));
}

}  // namespace
