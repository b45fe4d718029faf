// Finds the tones in recorded sound: the frequency and length of every
// tone and silence in 16-bit samples of square waves, measured from the
// samples alone, and the samples of a WAV file with its format.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct MeasuredTone {
  double hz = 0;  // 0: silence
  double ms = 0;
};

// Tones are told apart where the length of their cycles changes; each
// boundary is placed where the sound stops following the tone before it
// and starts following the tone after it. A tone needs three cycles to be
// found.
std::vector<MeasuredTone> measure_tones(const std::vector<std::int16_t>& samples,
                                        std::uint32_t rate);

struct WavSound {
  std::uint16_t format = 0;  // 1: PCM
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t bits = 0;
  std::uint32_t data_bytes = 0;  // as the header counts them
  std::vector<std::int16_t> samples;
};

// A WAV file of 16-bit samples; nullopt and a message when it is none.
std::optional<WavSound> read_wav(const std::filesystem::path& file, std::string& error);
// Raw little-endian 16-bit samples.
std::vector<std::int16_t> read_raw_samples(const std::filesystem::path& file);

}  // namespace testing_support
