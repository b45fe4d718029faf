// The devices' settings and the speaker backends that can be checked on any
// machine: the silent speaker's waits on a clock, the WAV file's header
// after every wait, and the PC speaker's input events.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <linux/input.h>
#include <pty.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/base/clock.h"
#include "platform/machine/machine.h"
#include "platform/devices/printer.h"
#include "platform/devices/speaker.h"
#include "tests/support/temp_tree.h"
#include "tests/support/tone_measure.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct SettingRow {
  const char* setting;
  bool accepted;
};

TEST(DeviceSettings, PrinterSettingsAreAcceptedOrRefusedWithAMessage) {
  testing_support::TempTree dir("winlib-devices");
  const SettingRow rows[] = {
      {"", true},       {"none", true},   {"queue", true}, {"queue:office", true},
      {"file:/tmp/x", true}, {"file:", false}, {"lpt1", false}, {"queue office", false},
  };
  for (const SettingRow& row : rows) {
    SCOPED_TRACE(row.setting);
    const auto p = platform::make_printer(row.setting, "");
    EXPECT_EQ(static_cast<bool>(p), row.accepted) << p.error;
    EXPECT_EQ(*p != nullptr, row.accepted);
  }
}

TEST(DeviceSettings, SpeakerSettingsAreAcceptedOrRefusedWithAMessage) {
  testing_support::TempTree dir("winlib-devices");
  platform::ManualClock clock;
  const std::string wav = "wav:" + (dir / "a.wav").string();
  const std::string events = "pcspeaker:" + (dir / "events").string();
  // A pipe with no reader: refused at once rather than waited on for ever.
  ASSERT_EQ(mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
  const std::string fifo = "wav:" + (dir / "pipe.wav").string();
  const SettingRow rows[] = {
      {fifo.c_str(), false},
      {"wav:/dev/full", false},
      {"", true},
      {"silent", true},
      {wav.c_str(), true},
      {events.c_str(), true},
      {"wav:", false},
      {"wav:/nonexistent-dir/a.wav", false},
      {"pcspeaker:/nonexistent-dir/event0", false},
      // Opened at the first sound: a device that is not there is no failure of the start.
      {"alsa:winlib_no_such_device", true},
      {"speaker", false},
  };
  std::ofstream(dir / "events").flush();
  for (const SettingRow& row : rows) {
    SCOPED_TRACE(row.setting);
    const auto s = platform::make_speaker(row.setting, clock);
    EXPECT_EQ(static_cast<bool>(s), row.accepted) << s.error;
    EXPECT_EQ(*s != nullptr, row.accepted);
  }
}

// The sound card is opened at the first sound, not before; when it cannot
// be, the speaker says so once, as its own failure, and stays silent with
// its waits on the clock.
TEST(Speakers, SoundCardIsOpenedAtTheFirstSoundAndItsFailureIsTheSpeakers) {
  platform::ManualClock clock;
  std::vector<std::string> reports;
  platform::DeferredAlsaSpeaker speaker("winlib_no_such_device", clock,
                                         [&](const std::string& m) { reports.push_back(m); });
  speaker.tone(0);
  speaker.wait(30);
  EXPECT_TRUE(reports.empty()) << "silence needs no sound card";
  speaker.tone(440);
  speaker.wait(100);
  speaker.tone(880);
  speaker.wait(100);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].rfind("speaker: ", 0), 0u) << reports[0];
  EXPECT_NE(reports[0].find("winlib_no_such_device"), std::string::npos) << reports[0];
  EXPECT_EQ(clock.now(), platform::Clock::Duration(std::chrono::milliseconds(230)));
}

TEST(Speakers, SilentSpeakerTakesTheWholeWaitOnItsClock) {
  platform::ManualClock clock;
  platform::SilentSpeaker s(clock);
  s.tone(440);
  s.wait(1500);
  s.silence();
  s.wait(0);
  s.wait(70);
  EXPECT_EQ(clock.slept(), 1570ms);
}

TEST(Speakers, SystemClockWaitTakesAtLeastTheTime) {
  platform::SystemClock clock;
  const auto start = clock.now();
  clock.wait(20ms);
  EXPECT_GE(clock.now() - start, 20ms);
}

TEST(Speakers, WavFileIsCompleteAfterEveryWait) {
  testing_support::TempTree dir("winlib-devices");
  const fs::path file = dir / "t.wav";
  auto made = platform::WavSpeaker::create(file.string());
  ASSERT_TRUE(made) << made.error;
  auto& s = *made;
  std::string error;
  s->tone(1000);
  s->wait(250);
  auto sound = testing_support::read_wav(file, error);
  ASSERT_TRUE(sound) << error;
  EXPECT_EQ(sound->samples.size(), 12000u);
  s->silence();
  s->wait(1);
  sound = testing_support::read_wav(file, error);
  ASSERT_TRUE(sound) << error;
  ASSERT_EQ(sound->samples.size(), 12048u);
  EXPECT_EQ(sound->samples[0], platform::square_amplitude);  // a tone starts at the top
  EXPECT_EQ(sound->samples[12000], 0);
  EXPECT_EQ(sound->samples.back(), 0);
}

TEST(Speakers, PcSpeakerSendsToneEventsInHertz) {
  testing_support::TempTree dir("winlib-devices");
  const fs::path file = dir / "events";
  std::ofstream(file).flush();
  platform::ManualClock clock;
  {
    auto made = platform::make_speaker("pcspeaker:" + file.string(), clock);
    ASSERT_TRUE(made) << made.error;
    auto& s = *made;
    s->tone(440);
    s->wait(300);
    s->tone(0);
  }
  EXPECT_EQ(clock.slept(), 300ms);
  const std::string bytes = testing_support::read_text(file);
  // 440, 0, and the 0 the speaker sends when it closes.
  ASSERT_EQ(bytes.size(), 3 * sizeof(input_event));
  const int expected[] = {440, 0, 0};
  for (std::size_t i = 0; i < 3; ++i) {
    input_event ev{};
    std::memcpy(&ev, bytes.data() + i * sizeof ev, sizeof ev);
    EXPECT_EQ(ev.type, EV_SND);
    EXPECT_EQ(ev.code, SND_TONE);
    EXPECT_EQ(ev.value, expected[i]);
  }
}

TEST(Speakers, PcSpeakerOnATerminalWithoutConsoleToneIsRefused) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  platform::ManualClock clock;
  const auto s = platform::make_speaker(std::string("pcspeaker:") + ttyname(slave), clock);
  EXPECT_FALSE(s);
  EXPECT_NE(s.error.find("not a virtual console"), std::string::npos) << s.error;
  close(slave);
  close(master);
}

TEST(Speakers, SpeakerWaitIsCutIntoWaitPoints) {
  struct Waits : platform::Speaker {
    std::vector<std::uint32_t> waits;
    void tone(std::uint32_t) override {}
    void wait(std::uint32_t ms) override { waits.push_back(ms); }
  };
  auto w = std::make_unique<Waits>();
  Waits* seen = w.get();
  auto old = std::exchange(platform::devices().speaker, std::move(w));
  platform::speaker_wait(250);
  platform::speaker_wait(0);
  EXPECT_EQ(seen->waits, (std::vector<std::uint32_t>{100, 100, 50}));
  platform::devices().speaker = std::move(old);
}

}  // namespace
