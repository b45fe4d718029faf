// The tempo and the sounding of tones.
#include "winlib/tone_player.h"

#include <cmath>

#include "platform/machine/machine.h"
#include "winlib/files_and_devices.h"

namespace winlib {

std::int16_t& tempo_variable() {
  static std::int16_t tempo = 0;
  return tempo;
}

std::int16_t set_tempo(std::int16_t ms) {
  tempo_variable() = ms;
  return ms;
}

std::uint32_t audible_hz(double hz) {
  if (!(hz >= 20.0 && hz <= 20000.0)) return 0;
  return static_cast<std::uint32_t>(hz);
}

std::uint32_t tempo_share(std::int32_t numerator, std::int32_t denominator) {
  // In 32 bits a 16-bit tempo times 4 cannot wrap.
  const std::int32_t ms = std::int32_t{tempo_variable()} * numerator / denominator;
  return ms > 0 ? static_cast<std::uint32_t>(ms) : 0;
}

void sound(std::uint32_t hz, std::uint32_t ms) {
  platform::speaker_tone(hz);
  platform::speaker_wait(ms);
}

void speaker_off() { platform::speaker_tone(0); }

}  // namespace winlib
