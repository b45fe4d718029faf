// The PC speaker: a tone at a frequency, silence, and waits in milliseconds
// during which the current sound goes on. The backend is a setting of the
// run, chosen once at start:
//   silent            no sound; the waits still take their time (default)
//   alsa[:DEVICE]     the sound card through ALSA ("default" unless named):
//                     a square wave at the tone's frequency, in real time
//   wav:FILE          a WAV file (16-bit mono, 48000 samples a second) of the
//                     tune as it would sound; waits become samples, not sleeps,
//                     and so does the time a tone sounded while its caller ran
//   pcspeaker[:PATH]  the Linux PC speaker: the pcspkr input device, or the
//                     console's tone ioctl (KIOCSOUND) when PATH is a terminal
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/base.h"

namespace platform {

class Speaker {
 public:
  virtual ~Speaker() = default;
  // Starts a tone of hz hertz (0: silence), replacing the one before.
  virtual void tone(std::uint32_t hz) = 0;
  void silence() { tone(0); }
  // The current tone or silence goes on for ms milliseconds.
  virtual void wait(std::uint32_t ms) = 0;
  // The current tone or silence has gone on for ms milliseconds while its
  // caller did other work (a DOS program that set the tone through the
  // timer's ports and ran on): a backend that sounds in real time has
  // sounded it already; one that records the sound records it now.
  virtual void sounded(std::uint32_t ms) { (void)ms; }
};

// Sound made of samples: 16-bit, mono.
inline constexpr std::uint32_t sample_rate = 48000;
inline constexpr std::int16_t square_amplitude = 8000;

// A square wave whose phase is counted in whole samples, so that its
// frequency is exact on average and every tone starts at the top of a cycle.
class SquareWave {
 public:
  void set(std::uint32_t hz) {
    hz_ = hz % sample_rate;
    phase_ = 0;
  }
  std::int16_t next() {
    if (hz_ == 0) return 0;
    const std::int16_t v = phase_ < sample_rate / 2 ? square_amplitude : -square_amplitude;
    phase_ = (phase_ + hz_) % sample_rate;
    return v;
  }

 private:
  std::uint32_t hz_ = 0;
  std::uint32_t phase_ = 0;  // in 1/sample_rate of a cycle
};

class SilentSpeaker : public Speaker {
 public:
  explicit SilentSpeaker(Clock& clock) : clock_(clock) {}
  void tone(std::uint32_t) override {}
  void wait(std::uint32_t ms) override { clock_.wait(std::chrono::milliseconds(ms)); }

 private:
  Clock& clock_;
};

// The WAV file is complete (its header counts the samples) after every wait.
// A file that cannot be written at start (its header) is refused; one that
// stops taking samples later (a full disk) is reported once, by default at
// the end of the run, and keeps the sound up to there.
class WavSpeaker : public Speaker {
 public:
  using Report = std::function<void(const std::string&)>;
  // The most bytes of samples a WAV file holds: its sizes are 32-bit (about
  // 12 hours of sound); a sound past them is reported as a full file's.
  static constexpr std::uint32_t most_data_bytes = 0xFFFFFFFFu - 44;
  // A message when the file cannot be made or its header not written.
  // data_limit: at most most_data_bytes (tests take less).
  static Outcome<std::unique_ptr<WavSpeaker>> create(const std::string& path,
                                                     Report report = {},
                                                     std::uint32_t data_limit = most_data_bytes);
  ~WavSpeaker() override;
  WavSpeaker(const WavSpeaker&) = delete;
  WavSpeaker& operator=(const WavSpeaker&) = delete;
  void tone(std::uint32_t hz) override { wave_.set(hz); }
  void wait(std::uint32_t ms) override;
  void sounded(std::uint32_t ms) override { wait(ms); }

 private:
  WavSpeaker(std::FILE* file, std::string path, Report report, std::uint32_t data_limit);
  // False, errno set, when the header did not reach the file.
  bool write_header();
  void fail(int err);
  std::FILE* file_;
  std::string path_;
  Report report_;
  SquareWave wave_;
  std::uint32_t data_bytes_ = 0;
  std::uint32_t data_limit_;
  bool failed_ = false;
};

// A message when the sound device cannot be opened.
Outcome<std::unique_ptr<Speaker>> make_alsa_speaker(const std::string& device, Clock& clock);

// The sound card of the setting alsa[:DEVICE], opened when the first sound
// is played, so that a program that never plays one does not need a card.
// A device that cannot be opened then is the speaker's failure: report gets
// the message once (by default it is said at the end of the run), and the
// speaker stays silent, its waits still taking their time.
class DeferredAlsaSpeaker : public Speaker {
 public:
  using Report = std::function<void(const std::string&)>;
  DeferredAlsaSpeaker(std::string device, Clock& clock, Report report = {});
  void tone(std::uint32_t hz) override;
  void wait(std::uint32_t ms) override;

 private:
  Speaker& opened();
  std::string device_;
  Clock& clock_;
  Report report_;
  std::unique_ptr<Speaker> card_;
  SilentSpeaker silent_;
  bool tried_ = false;
};
Outcome<std::unique_ptr<Speaker>> make_pc_speaker(const std::string& path, Clock& clock);

// The speaker of a setting (see the top of this file); waits that take real
// time use clock. A message for a bad setting or a device that cannot be
// opened.
Outcome<std::unique_ptr<Speaker>> make_speaker(const std::string& setting, Clock& clock);

}  // namespace platform
