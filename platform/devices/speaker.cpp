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
  if (kind == "alsa") return make_alsa_speaker(arg, clock);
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

}  // namespace platform
