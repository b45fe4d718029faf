// What the note, chord and tune routines share: the tempo and the sounding
// of one tone. Internal to winlib/.
#pragma once

#include <cstdint>

namespace winlib {

// The tempo, a quarter note in milliseconds (0 at program start).
std::int16_t& tempo_variable();

// A frequency as the speaker gets it: cut to whole hertz, or 0 (silence)
// outside 20 Hz to 20 kHz, infinities and NaN included.
std::uint32_t audible_hz(double hz);

// tempo x numerator / denominator in milliseconds, for the note lengths:
// never wraps, and a negative tempo gives 0.
std::uint32_t tempo_share(std::int32_t numerator, std::int32_t denominator);

// Sounds hz (0: silence) for ms milliseconds; the speaker is left on.
void sound(std::uint32_t hz, std::uint32_t ms);
// Turns the speaker off.
void speaker_off();

}  // namespace winlib
