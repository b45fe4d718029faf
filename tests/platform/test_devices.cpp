// The devices' settings and the speaker backends that can be checked on any
// machine: the silent speaker's waits on a clock, the WAV file's header
// after every wait, and the PC speaker's input events.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <linux/input.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <string>

#include "platform/base/clock.h"
#include "platform/machine/machine.h"
#include "platform/devices/printer.h"
#include "platform/devices/speaker.h"
#include "tests/support/child_run.h"
#include "tests/support/read_only_mount.h"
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

// What a child run does before the speaker is made: nothing, files that
// cannot grow (a full disk as the writer sees it: writes fail with EFBIG),
// or its folder made a read-only medium.
enum class Before { nothing, no_room, read_only_medium };

void prepare(Before before, rlim_t room, const fs::path& folder) {
  if (before == Before::no_room) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit r{room, room};
    setrlimit(RLIMIT_FSIZE, &r);
  }
  if (before == Before::read_only_medium && !testing_support::mount_read_only(folder)) {
    std::fputs("cannot mount", stdout);
    std::_Exit(3);
  }
}

// What cannot be written is refused at start with the reason, before any
// sound is lost: the file cannot be opened, is no regular file, or does not
// take the header (its disk is full).
TEST(Speakers, WavFileThatCannotBeWrittenIsRefusedAtStartWithItsReason) {
  testing_support::TempTree dir("winlib-devices");
  ASSERT_EQ(mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
  fs::create_directories(dir / "cd");
  // A file the user may not write (root writes any: the read-only medium
  // stands for it then).
  const fs::path read_only = dir / "read-only.wav";
  std::ofstream(read_only).flush();
  fs::permissions(read_only, fs::perms::owner_read, fs::perm_options::replace);
  struct Row {
    fs::path file;
    Before before;
    const char* reason;
  } rows[] = {
      {dir / "no-such-folder" / "a.wav", Before::nothing, "No such file or directory"},
      {dir.root(), Before::nothing, "Is a directory"},
      {dir / "pipe.wav", Before::nothing, "it is a pipe"},
      {"/dev/full", Before::nothing, "it is not a regular file"},
      {read_only, Before::nothing, "Permission denied"},
      {dir / "cd" / "a.wav", Before::read_only_medium, "Read-only file system"},
      {dir / "full.wav", Before::no_room, "File too large"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file.string());
    if (row.file == read_only && geteuid() == 0) {
      std::printf("skipped: root may write %s\n", row.file.c_str());
      continue;
    }
    if (!row.file.string().starts_with(dir.root().string()) && !fs::exists(row.file)) {
      std::printf("skipped: no %s on this system\n", row.file.c_str());
      continue;
    }
    if (row.before == Before::read_only_medium && !testing_support::can_mount_read_only()) {
      std::printf("skipped: this process may not mount\n");
      continue;
    }
    const auto run = testing_support::run_in_child([&] {
      prepare(row.before, 0, row.file.parent_path());
      auto made = platform::WavSpeaker::create(row.file.string(), [](const std::string&) {});
      std::fputs(made ? "made" : made.error.c_str(), stdout);
      std::fflush(stdout);
      std::_Exit(0);
    });
    EXPECT_EQ(run.output.rfind("cannot write the sound file " + row.file.string() + ": ", 0), 0u)
        << run.output;
    EXPECT_NE(run.output.find(row.reason), std::string::npos) << run.output;
  }
}

// A file that stops taking samples later is said once, and keeps the sound
// up to there: its header counts the whole samples it holds, no more. Room
// for the header and 0.2 s of sound (9600 samples); the tune is 1 s.
TEST(Speakers, WavFileThatFillsUpIsReportedOnceAndKeepsTheSoundUpToThere) {
  struct Row {
    const char* name;
    Before before;
    rlim_t file_room;
    std::uint32_t data_limit;
  } rows[] = {
      {"the disk is full", Before::no_room, 44 + 9600 * 2 + 1,
       platform::WavSpeaker::most_data_bytes},
      {"the WAV file's sizes are used up", Before::nothing, 0, 9600 * 2 + 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing_support::TempTree dir("winlib-devices");
    const fs::path file = dir / "full.wav";
    const auto run = testing_support::run_in_child([&] {
      prepare(row.before, row.file_room, dir.root());
      std::string reports;
      auto made = platform::WavSpeaker::create(
          file.string(), [&](const std::string& m) { reports += m + "\n"; }, row.data_limit);
      if (!made) reports = "not made: " + made.error;
      for (const std::uint32_t hz : {440u, 880u, 0u, 440u}) {
        if (!made) break;
        (*made)->tone(hz);
        (*made)->wait(250);
      }
      if (made) made->reset();
      std::fputs(reports.c_str(), stdout);
      std::fflush(stdout);
      std::_Exit(0);
    });
    EXPECT_EQ(run.output,
              "speaker: cannot write the sound file " + file.string() +
                  ": File too large; it holds the first 0.2 s of the sound\n");
    std::string error;
    const auto sound = testing_support::read_wav(file, error);
    ASSERT_TRUE(sound) << error;
    EXPECT_EQ(sound->samples.size(), 9600u);
    EXPECT_EQ(fs::file_size(file), 44u + 9600u * 2u) << "a sample written in part is cut off";
  }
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
