// The notes as they sound, measured from the samples: the WAV backend and
// ALSA itself (its file plugin over the null device, so no sound card is
// needed) get play_note(4, 1, 4) and play_chord(1, 1, "M"), and every tone
// found in what they wrote must be within 1 Hz and 1 ms of the note's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/speaker.h"
#include "tests/support/device_doubles.h"
#include "tests/support/temp_tree.h"
#include "tests/support/tone_measure.h"
#include "tests/winlib/library_fixture.h"
#include "winlib/files_and_devices.h"

namespace {

using testing_support::MeasuredTone;

struct Expected {
  double hz;
  double ms;
};

void expect_tones(const std::vector<MeasuredTone>& got, const std::vector<Expected>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("tone " + std::to_string(i) + ": " + std::to_string(got[i].hz) + " Hz, " +
                 std::to_string(got[i].ms) + " ms");
    EXPECT_NEAR(got[i].hz, want[i].hz, 1.0);
    EXPECT_NEAR(got[i].ms, want[i].ms, 1.0);
  }
}

// Plays the note and the chord at tempo on speaker, which is then closed.
void play_examples(std::unique_ptr<platform::Speaker> speaker, std::int16_t tempo) {
  testing_support::InstalledDevices installed(std::make_unique<platform::NoPrinter>(),
                                              std::move(speaker));
  winlib::set_tempo(tempo);
  winlib::play_note(4, 1, 4);
  winlib::play_chord(1, 1, "M");
  winlib::set_tempo(0);
}

class SoundMeasured : public winlib_test::StartedLibrary {
 protected:
  testing_support::TempTree dir_{"winlib-sound"};
};

TEST_F(SoundMeasured, WavFileHoldsTheTonesAtTheirFrequenciesAndLengths) {
  const auto wav = dir_ / "tune.wav";
  std::string error;
  auto made = platform::WavSpeaker::create(wav.string());
  ASSERT_TRUE(made) << made.error;
  auto speaker = std::move(*made);
  play_examples(std::move(speaker), 500);

  const auto sound = testing_support::read_wav(wav, error);
  ASSERT_TRUE(sound) << error;
  EXPECT_EQ(sound->format, 1);
  EXPECT_EQ(sound->channels, 1);
  EXPECT_EQ(sound->bits, 16);
  EXPECT_EQ(sound->rate, 48000u);
  expect_tones(testing_support::measure_tones(sound->samples, sound->rate),
               {{440, 500}, {110, 500}, {330, 500}, {275, 500}, {440, 500}});
}

TEST_F(SoundMeasured, WavFileHoldsRestsAsSilence) {
  const auto wav = dir_ / "rest.wav";
  std::string error;
  auto made = platform::WavSpeaker::create(wav.string());
  ASSERT_TRUE(made) << made.error;
  auto speaker = std::move(*made);
  {
    testing_support::InstalledDevices installed(std::make_unique<platform::NoPrinter>(),
                                                std::move(speaker));
    winlib::set_tempo(200);
    winlib::play_note(4, 4, 8);
    winlib::play_note(0, 1, 4);
    winlib::play_note(5, 1, 2);
    winlib::set_tempo(0);
  }
  const auto sound = testing_support::read_wav(wav, error);
  ASSERT_TRUE(sound) << error;
  expect_tones(testing_support::measure_tones(sound->samples, sound->rate),
               {{523, 100}, {0, 200}, {880, 400}});
}

// ALSA reads ALSA_CONFIG_PATH when it first loads its configuration, and
// the speaker frees that configuration again when it closes.
class AlsaConfig {
 public:
  AlsaConfig(const std::filesystem::path& config, const std::filesystem::path& out) {
    std::ofstream(config) << "</usr/share/alsa/alsa.conf>\n"
                          << "pcm.!default {\n"
                          << "  type file\n"
                          << "  slave.pcm \"null\"\n"
                          << "  file \"" << out.string() << "\"\n"
                          << "  format \"raw\"\n"
                          << "}\n";
    const char* old = std::getenv("ALSA_CONFIG_PATH");
    if (old != nullptr) old_ = old;
    had_ = old != nullptr;
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
  }
  ~AlsaConfig() {
    if (had_) {
      setenv("ALSA_CONFIG_PATH", old_.c_str(), 1);
    } else {
      unsetenv("ALSA_CONFIG_PATH");
    }
  }

 private:
  std::string old_;
  bool had_ = false;
};

TEST_F(SoundMeasured, AlsaGetsTheTonesAtTheirFrequenciesAndLengths) {
  const auto raw = dir_ / "alsa.raw";
  AlsaConfig config(dir_ / "asound.conf", raw);
  platform::SystemClock clock;
  auto made = platform::make_alsa_speaker("", clock);
  ASSERT_TRUE(made) << made.error;
  auto speaker = std::move(*made);
  const auto start = clock.now();
  play_examples(std::move(speaker), 100);
  // Real time: the half second of tones is not written in a moment.
  EXPECT_GE(clock.now() - start, std::chrono::milliseconds(400));

  expect_tones(testing_support::measure_tones(testing_support::read_raw_samples(raw), 48000),
               {{440, 100}, {110, 100}, {330, 100}, {275, 100}, {440, 100}});
}

}  // namespace
