// One note in equal temperament upwards from 55 Hz.
#include <cmath>

#include "winlib/files_and_devices.h"
#include "winlib/tone_player.h"

namespace winlib {

namespace {

// The length of a note value; 0 for a value that is none.
std::uint32_t note_length(std::int16_t value) {
  switch (value) {
    case 1: return tempo_share(4, 1);
    case 2: return tempo_share(2, 1);
    case 4: return tempo_share(1, 1);
    case 8: return tempo_share(1, 2);
    case 16: return tempo_share(1, 4);
    case 32: return tempo_share(1, 8);
    case 64: return tempo_share(1, 16);
    default: return 0;
  }
}

}  // namespace

std::int16_t play_note(std::int16_t octave, std::int16_t semitone, std::int16_t value) {
  std::uint32_t hz = 0;  // octave 0 is a rest
  if (octave != 0) {
    const double semitone_step = std::pow(2.0, 1.0 / 12.0);
    hz = audible_hz(55.0 * std::pow(2.0, octave - 1) * std::pow(semitone_step, semitone - 1));
  }
  sound(hz, note_length(value));
  speaker_off();
  return 0;
}

}  // namespace winlib
