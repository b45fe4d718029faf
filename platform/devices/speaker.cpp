// The speaker of a run, from its setting.
#include "platform/devices/speaker.h"

namespace platform {

Outcome<std::unique_ptr<Speaker>> make_speaker(const std::string& setting, Clock& clock) {
  using Made = Outcome<std::unique_ptr<Speaker>>;
  const auto colon = setting.find(':');
  const std::string kind = setting.substr(0, colon);
  const std::string arg = colon == std::string::npos ? std::string() : setting.substr(colon + 1);
  if (setting.empty() || setting == "silent") {
    return accepted<std::unique_ptr<Speaker>>(std::make_unique<SilentSpeaker>(clock));
  }
  if (kind == "alsa") {
    return accepted<std::unique_ptr<Speaker>>(std::make_unique<DeferredAlsaSpeaker>(arg, clock));
  }
  if (kind == "pcspeaker") return make_pc_speaker(arg, clock);
  if (kind == "wav" && !arg.empty()) {
    auto wav = WavSpeaker::create(arg);
    if (!wav) return Made::failure(std::move(wav.error));
    return accepted<std::unique_ptr<Speaker>>(std::move(*wav));
  }
  return Made::failure(
      "the speaker setting must be silent, alsa[:DEVICE], wav:FILE or pcspeaker[:PATH], not \"" +
      setting + "\"");
}

DeferredAlsaSpeaker::DeferredAlsaSpeaker(std::string device, Clock& clock, Report report)
    : device_(std::move(device)), clock_(clock), report_(std::move(report)), silent_(clock) {
  if (!report_) report_ = [](const std::string& message) { say_at_the_end(message); };
}

Speaker& DeferredAlsaSpeaker::opened() {
  if (!tried_) {
    tried_ = true;
    auto made = make_alsa_speaker(device_, clock_);
    if (made) {
      card_ = std::move(*made);
    } else {
      report_("speaker: " + made.error + "; the sounds were not played");
    }
  }
  return card_ ? *card_ : static_cast<Speaker&>(silent_);
}

void DeferredAlsaSpeaker::tone(std::uint32_t hz) {
  // Silence needs no card: a program that only stops the speaker opens none.
  if (hz == 0 && !tried_) return;
  opened().tone(hz);
}

void DeferredAlsaSpeaker::wait(std::uint32_t ms) {
  if (!tried_) {
    silent_.wait(ms);
    return;
  }
  opened().wait(ms);
}

}  // namespace platform
