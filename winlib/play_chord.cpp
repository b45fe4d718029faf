// A broken chord: four tones on a root upwards from 110 Hz, in single
// precision as the frequencies have always been computed.
#include <cmath>
#include <limits>

#include "winlib/files_and_devices.h"
#include "winlib/tone_player.h"

namespace winlib {

namespace {

// Each of the four tones lasts a quarter of the chord's note value; a value
// other than 1, 2, 4 or 8 lasts no time, as a note of such a value does.
std::uint32_t chord_tone_length(std::int16_t value) {
  switch (value) {
    case 1: return tempo_share(1, 1);
    case 2: return tempo_share(1, 2);
    case 4: return tempo_share(1, 4);
    case 8: return tempo_share(1, 8);
    default: return 0;
  }
}

// A double as a float; one too large for a float becomes infinity (a cast
// would be undefined), which sounds as silence.
float to_float(double v) {
  if (std::isnan(v)) return NAN;
  if (std::fabs(v) > std::numeric_limits<float>::max()) return v > 0 ? INFINITY : -INFINITY;
  return static_cast<float>(v);
}

}  // namespace

std::int16_t play_chord(std::int16_t root, std::int16_t value, const char* type) {
  const double step = std::pow(2.0, 1.0 / 12.0);
  const float base = to_float(110.0 * std::pow(step, root - 1));
  // Only the first character of the type counts; one that is none of "7",
  // "M" and "m" (or no type at all) sounds as "M".
  const char kind = type != nullptr ? type[0] : '\0';
  const auto second = static_cast<float>(kind == '7' ? 3.0 / (step * step) : 3.0);
  const auto third = static_cast<float>(kind == 'm' ? 2.5 / step : 2.5);
  const std::uint32_t length = chord_tone_length(value);
  for (const float factor : {1.0f, second, third, 4.0f}) {
    const float hz = base * factor;
    sound(audible_hz(hz), length);
  }
  speaker_off();
  return 0;
}

}  // namespace winlib
