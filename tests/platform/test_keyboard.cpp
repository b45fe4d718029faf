// The BIOS keyboard over a key queue: shift state, the console's character
// reads, and the end of a run whose keys are used up.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/machine/machine.h"

namespace {

namespace key = platform::key;
namespace shift = platform::shift;
using Keys = std::vector<std::uint16_t>;

struct Fixture {
  platform::Console console;
  platform::Keyboard keyboard;
  explicit Fixture(Keys keys)
      : keyboard(std::make_unique<platform::KeyQueue>(std::move(keys)), console) {}
};

struct ShiftCase {
  const char* what;
  Keys keys;
  std::vector<int> states;  // shift state after each key
};

TEST(Keyboard, ShiftStateFollowsTheKeyJustReadAndInsertToggles) {
  const ShiftCase cases[] = {
      {"Ins toggles at every press", {key::ins, 0x1E61, key::ins, key::ins},
       {0x80, 0x80, 0x00, 0x80}},
      {"Ctrl and Alt bits last one key", {0x1E01, 0x1E61, 0x2D00, key::ctrl_f(1), key::enter},
       {0x04, 0x00, 0x08, 0x04, 0x00}},
      {"Insert toggle kept under Ctrl and Alt", {key::ins, 0x1E01, key::alt_f(3), key::del},
       {0x80, 0x84, 0x88, 0x80}},
      {"other keys leave the toggle alone", {key::del, key::home, key::f(1)}, {0, 0, 0}},
  };
  for (const ShiftCase& c : cases) {
    Fixture f(c.keys);
    EXPECT_EQ(f.keyboard.shift_state(), 0) << c.what;
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      EXPECT_EQ(f.keyboard.read_key(), c.keys[i]) << c.what << ", key " << i;
      EXPECT_EQ(f.keyboard.shift_state(), c.states[i]) << c.what << ", after key " << i;
    }
  }
}

TEST(Keyboard, ReadCharGivesZeroThenTheScanCodeOfAnExtendedKey) {
  Fixture f({key::up, 0x1E61, key::f(1), key::enter, key::alt_f(10)});
  const std::vector<int> expected = {0, 0x48, 'a', 0, 0x3B, 0x0D, 0, 0x71};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(f.keyboard.read_char(), expected[i]) << "read " << i;
  }
}

TEST(Keyboard, ReadCharEchoShowsCharactersButNotExtendedKeys) {
  Fixture f({0x2368, 0x1769, key::up, 0x0221, key::f(2)});
  const std::vector<int> expected = {'h', 'i', 0, 0x48, '!', 0, 0x3C};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(f.keyboard.read_char_echo(), expected[i]) << "read " << i;
  }
  EXPECT_EQ(f.console.row_text(1).substr(0, 4), "hi! ");
  EXPECT_EQ(f.console.cursor_x(), 4);
  EXPECT_EQ(f.console.cursor_y(), 1);
}

TEST(Keyboard, KeyWaitingDoesNotTakeTheKey) {
  Fixture f({key::esc});
  EXPECT_TRUE(f.keyboard.key_waiting());
  EXPECT_TRUE(f.keyboard.key_waiting());
  EXPECT_EQ(f.keyboard.read_key(), key::esc);
  EXPECT_FALSE(f.keyboard.key_waiting());
}

// Counts the frames the console shows and remembers the last one.
class RecordingDisplay : public platform::Display {
 public:
  int frames = 0;
  std::uint8_t first_char = 0;
  void present(std::span<const std::uint8_t, platform::screen_image_bytes> cells, int, int,
               platform::CursorShape) override {
    ++frames;
    first_char = cells[0];
  }
};

TEST(Keyboard, ReadKeyShowsTheScreenBeforeWaiting) {
  Fixture f({0x1E61, 0x1E61});
  RecordingDisplay display;
  f.console.attach(&display);
  f.console.write_text("Q");
  f.keyboard.read_key();
  EXPECT_EQ(display.frames, 1);
  EXPECT_EQ(display.first_char, 'Q');
  f.console.write_text("R");
  f.keyboard.read_char();
  EXPECT_EQ(display.frames, 2);
  f.console.attach(nullptr);
}

TEST(KeyQueue, TypeGivesTheKeyOfEachCharacter) {
  platform::KeyQueue q;
  q.type("aZ\r\x1b 1");
  const Keys expected = {0x1E61, 0x2C5A, key::enter, key::esc, 0x3920, 0x0231};
  Keys got;
  while (auto k = q.next_key(true)) got.push_back(*k);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(q.next_key(true), std::nullopt);
}

bool exited_non_zero(int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }

TEST(KeyboardDeathTest, UsedUpKeysEndTheProgramWithAMessage) {
  platform::install_machine(nullptr);  // headless, no terminal
  EXPECT_EXIT(
      {
        Fixture f({key::enter});
        f.keyboard.read_key();
        f.keyboard.read_key();
      },
      exited_non_zero, "key script used up; no terminal to read keys from");
  EXPECT_EXIT(
      {
        Fixture f({key::up});
        f.keyboard.read_char();
        f.keyboard.read_char();  // the scan code of Up: still no wait
        f.keyboard.read_char();
      },
      exited_non_zero, "key script used up");
}

}  // namespace

namespace {

// The machine's own key (the disk change) is acted on when a read reaches
// it, in the order typed, and never seen by the program; the break check
// between batch lines only looks at it.
TEST(Keyboard, AMachineKeyIsTakenWhereAReadReachesItAndNeverSeen) {
  const std::uint16_t a = 0x1E61;
  const std::uint16_t b = 0x3062;
  Fixture f({a, key::ctrl_f(4), b, key::ctrl_f(4)});
  std::vector<std::uint16_t> taken_before;  // the key read last when the hook ran
  std::uint16_t last = 0;
  f.keyboard.set_machine_key([&](std::uint16_t code) {
    if (code != key::ctrl_f(4)) return false;
    taken_before.push_back(last);
    return true;
  });
  last = f.keyboard.read_key();
  EXPECT_EQ(last, a);
  EXPECT_FALSE(f.keyboard.take_waiting_ctrl_c());
  EXPECT_TRUE(taken_before.empty()) << "the break check acted on the key";
  last = f.keyboard.read_key();
  EXPECT_EQ(last, b);
  EXPECT_EQ(taken_before, std::vector<std::uint16_t>{a});
  // A program that polls sees no key: the last one was the machine's.
  EXPECT_FALSE(f.keyboard.key_waiting());
  EXPECT_EQ(taken_before, (std::vector<std::uint16_t>{a, b}));
}

}  // namespace
