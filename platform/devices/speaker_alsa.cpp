// The speaker on the sound card through ALSA: the square wave is written as
// samples, in real time. A card paces blocking writes by itself; a device
// that takes samples faster than it plays them (ALSA's null or file
// plugins) is held back to real time with the clock, so a tune lasts as
// long on every device.
#include <alsa/asoundlib.h>

#include <array>

#include "platform/devices/speaker.h"

namespace platform {

namespace {

// How far the samples written may run ahead of the time they are due.
constexpr auto latency = std::chrono::milliseconds(50);

// The ALSA library is loaded when a run asks for the sound card, not at
// every start: linked in, it is mapped and relocated by every run of every
// program (about 1 MB of resident memory), and the programs would not start
// on a machine without it.
struct AlsaCalls {
  decltype(&snd_pcm_open) pcm_open = nullptr;
  decltype(&snd_pcm_set_params) pcm_set_params = nullptr;
  decltype(&snd_pcm_writei) pcm_writei = nullptr;
  decltype(&snd_pcm_recover) pcm_recover = nullptr;
  decltype(&snd_pcm_drain) pcm_drain = nullptr;
  decltype(&snd_pcm_close) pcm_close = nullptr;
  decltype(&snd_config_update_free_global) config_update_free_global = nullptr;
  decltype(&snd_lib_error_set_handler) lib_error_set_handler = nullptr;
  decltype(&snd_strerror) error_text = nullptr;
};

// The calls, or the reason when the library is not there.
Outcome<const AlsaCalls*> alsa() {
  static AlsaCalls calls;
  static const Outcome<void> loaded = load_library(
      "libasound.so.2",
      {{"snd_pcm_open", calls.pcm_open},
       {"snd_pcm_set_params", calls.pcm_set_params},
       {"snd_pcm_writei", calls.pcm_writei},
       {"snd_pcm_recover", calls.pcm_recover},
       {"snd_pcm_drain", calls.pcm_drain},
       {"snd_pcm_close", calls.pcm_close},
       {"snd_config_update_free_global", calls.config_update_free_global},
       {"snd_lib_error_set_handler", calls.lib_error_set_handler},
       {"snd_strerror", calls.error_text}},
      {.not_loaded = "the sound library libasound.so.2 cannot be loaded: ",
       .after_reason = "",
       .lacks_calls = "the sound library libasound.so.2 lacks the calls of ALSA 1.0"});
  if (!loaded) return Outcome<const AlsaCalls*>::failure(loaded.error);
  return accepted<const AlsaCalls*>(&calls);
}

class AlsaSpeaker : public Speaker {
 public:
  AlsaSpeaker(const AlsaCalls& alsa, snd_pcm_t* pcm, Clock& clock)
      : alsa_(alsa), pcm_(pcm), clock_(clock) {}
  ~AlsaSpeaker() override {
    alsa_.pcm_drain(pcm_);
    alsa_.pcm_close(pcm_);
    // ALSA keeps the configuration it read for the whole process otherwise.
    alsa_.config_update_free_global();
  }
  AlsaSpeaker(const AlsaSpeaker&) = delete;
  AlsaSpeaker& operator=(const AlsaSpeaker&) = delete;

  void tone(std::uint32_t hz) override { wave_.set(hz); }

  void wait(std::uint32_t ms) override {
    std::uint64_t left = std::uint64_t{ms} * (sample_rate / 1000);
    std::array<std::int16_t, 480> chunk{};  // 10 ms
    // After a pause the stream starts again from now.
    if (due_ < clock_.now()) due_ = clock_.now();
    while (left > 0) {
      const auto n = static_cast<snd_pcm_uframes_t>(std::min<std::uint64_t>(left, chunk.size()));
      for (snd_pcm_uframes_t i = 0; i < n; ++i) chunk[i] = wave_.next();
      write_all(chunk.data(), n);
      left -= n;
      due_ += std::chrono::microseconds(n * 1'000'000 / sample_rate);
      const Clock::Duration ahead = due_ - clock_.now();
      if (ahead > latency) clock_.wait(ahead - latency);
    }
  }

 private:
  void write_all(const std::int16_t* samples, snd_pcm_uframes_t n) {
    while (n > 0) {
      snd_pcm_sframes_t w = alsa_.pcm_writei(pcm_, samples, n);
      if (w < 0) {
        // An underrun (the program did something else for a while) or a
        // suspend: start the stream again; anything else loses the chunk.
        if (alsa_.pcm_recover(pcm_, static_cast<int>(w), 1) < 0) return;
        continue;
      }
      samples += w;
      n -= static_cast<snd_pcm_uframes_t>(w);
    }
  }

  const AlsaCalls& alsa_;
  snd_pcm_t* pcm_;
  Clock& clock_;
  SquareWave wave_;
  Clock::Duration due_{0};  // when the last sample written is due to sound
};

// ALSA prints its own complaints on standard error, which would land on the
// program's screen; the speaker reports failures itself.
void quiet(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

Outcome<std::unique_ptr<Speaker>> make_alsa_speaker(const std::string& device, Clock& clock) {
  using Made = Outcome<std::unique_ptr<Speaker>>;
  const std::string name = device.empty() ? "default" : device;
  const auto calls = alsa();
  if (!calls) return Made::failure(calls.error);
  const AlsaCalls& a = **calls;
  a.lib_error_set_handler(quiet);
  snd_pcm_t* pcm = nullptr;
  int rc = a.pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
  if (rc < 0) {
    return Made::failure("cannot open the sound device " + name + ": " + a.error_text(rc));
  }
  rc = a.pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                          sample_rate, 1,
                          static_cast<unsigned>(std::chrono::microseconds(latency).count()));
  if (rc < 0) {
    a.pcm_close(pcm);
    return Made::failure("the sound device " + name + " takes no 16-bit mono sound: " +
                         a.error_text(rc));
  }
  return accepted<std::unique_ptr<Speaker>>(std::make_unique<AlsaSpeaker>(a, pcm, clock));
}

}  // namespace platform
