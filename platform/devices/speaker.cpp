// The speaker of a run, from its setting.
#include "platform/devices/speaker.h"

namespace platform {

std::unique_ptr<Speaker> make_speaker(const std::string& setting, Clock& clock,
                                      std::string& error) {
  const auto colon = setting.find(':');
  const std::string kind = setting.substr(0, colon);
  const std::string arg = colon == std::string::npos ? std::string() : setting.substr(colon + 1);
  if (setting.empty() || setting == "silent") return std::make_unique<SilentSpeaker>(clock);
  if (kind == "alsa") return make_alsa_speaker(arg, clock, error);
  if (kind == "pcspeaker") return make_pc_speaker(arg, clock, error);
  if (kind == "wav" && !arg.empty()) return WavSpeaker::create(arg, error);
  error = "the speaker setting must be silent, alsa[:DEVICE], wav:FILE or pcspeaker[:PATH], not \"" +
          setting + "\"";
  return nullptr;
}

}  // namespace platform
