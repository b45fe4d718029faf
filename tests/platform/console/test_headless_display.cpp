// The screen dump of a headless run: frames appended in order to one file
// that stays open for the run, and a file that holds one run's frames only.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/console/console.h"
#include "platform/console/headless_display.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_text;

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(HeadlessDisplay, FramesFollowEachOtherWithCursorAndCells) {
  testing_support::TempTree tree("headless-dump");
  const fs::path dump = tree / "screen.txt";
  platform::Console console;
  platform::HeadlessDisplay display(console, dump.string());
  console.attach(&display);
  console.put_cell(1, 1, 0xC9, 0x1E);
  console.move_cursor(4, 2);
  console.flush();
  console.set_cursor_shape(0x20, 0);
  console.put_cell(80, 25, 0x82, 0x4F);
  console.flush();
  console.attach(nullptr);

  const std::string text = read_text(dump);
  const auto first = text.find("=== frame 1, cursor 4,2 underline ===\n\u2554   ");
  const auto second = text.find("=== frame 2, cursor 4,2 hidden ===\n");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_LT(first, second);
  // The second frame: 25 rows of glyphs (the last ending in e acute), then
  // 25 rows of attributes in hex (the first starting 1E, the last ending 4F).
  const std::string frame = text.substr(text.find('\n', second) + 1);
  EXPECT_EQ(count(frame, "\n"), 50u) << frame;
  EXPECT_NE(frame.find(std::string(79, ' ') + "\u00E9\n"), std::string::npos) << frame;
  EXPECT_NE(frame.find("\n1E07"), std::string::npos) << frame;
  EXPECT_NE(frame.find("074F\n"), std::string::npos) << frame;
}

TEST(HeadlessDisplay, TheFileStaysOpenForTheRun) {
  testing_support::TempTree tree("headless-dump");
  const fs::path dump = tree / "screen.txt";
  const fs::path moved = tree / "moved.txt";
  platform::Console console;
  platform::HeadlessDisplay display(console, dump.string());
  console.attach(&display);
  console.write_text("one");
  console.flush();
  // Opened once: frames after a rename still land in the same file, and
  // nothing makes a new one under the old name.
  fs::rename(dump, moved);
  console.write_text(" two");
  console.flush();
  console.attach(nullptr);
  EXPECT_FALSE(fs::exists(dump));
  EXPECT_EQ(count(read_text(moved), "=== frame "), 2u);
  EXPECT_NE(read_text(moved).find("=== frame 2"), std::string::npos);
}

TEST(HeadlessDisplay, EachRunStartsTheDumpAfresh) {
  testing_support::TempTree tree("headless-dump");
  const fs::path dump = tree / "screen.txt";
  for (const char* run : {"first run", "second run"}) {
    const auto begun = platform::begin_screen_dump(dump.string());
    ASSERT_TRUE(begun) << begun.error;
    platform::Console console;
    platform::HeadlessDisplay display(console, dump.string());
    console.attach(&display);
    console.write_text(run);
    console.flush();
    console.attach(nullptr);
  }
  const std::string text = read_text(dump);
  EXPECT_EQ(text.find("first run"), std::string::npos) << text;
  EXPECT_NE(text.find("=== frame 1, cursor 11,1 underline ===\nsecond run"), std::string::npos)
      << text;
  EXPECT_EQ(count(text, "=== frame "), 1u);
}

TEST(HeadlessDisplay, ADumpThatCannotBeWrittenIsAClearFailure) {
  testing_support::TempTree tree("headless-dump");
  const auto begun = platform::begin_screen_dump((tree / "no" / "screen.txt").string());
  EXPECT_FALSE(begun);
  EXPECT_NE(begun.error.find("cannot write the screen dump"), std::string::npos) << begun.error;
}

}  // namespace
