// The speaker as a WAV file: RIFF header, one fmt chunk (PCM, 1 channel,
// 16 bits), one data chunk. The header is rewritten after every wait, so a
// program that ends in any way leaves a file that plays.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/devices/speaker.h"

namespace platform {

namespace {

constexpr std::uint32_t header_bytes = 44;
// RIFF sizes are 32-bit; the file stops growing before they would wrap.
constexpr std::uint32_t max_data_bytes = 0xFFFFFFFFu - header_bytes;

void put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
  put16(p, static_cast<std::uint16_t>(v));
  put16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

Outcome<std::unique_ptr<WavSpeaker>> WavSpeaker::create(const std::string& path) {
  // Never a FIFO or a device: the header is rewritten in place, and a pipe
  // without a reader would hold the start for ever.
  std::string why;
  std::FILE* f = open_setting_file(path, SettingFileUse::replace, why);
  if (f == nullptr) {
    return Outcome<std::unique_ptr<WavSpeaker>>::failure("cannot write the sound file " + path +
                                                         ": " + why);
  }
  std::unique_ptr<WavSpeaker> s(new WavSpeaker(f));
  s->write_header();
  return accepted(std::move(s));
}

WavSpeaker::~WavSpeaker() {
  write_header();
  std::fclose(file_);
}

void WavSpeaker::write_header() {
  std::array<std::uint8_t, header_bytes> h{};
  std::memcpy(&h[0], "RIFF", 4);
  put32(&h[4], 36 + data_bytes_);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  put32(&h[16], 16);
  put16(&h[20], 1);  // PCM
  put16(&h[22], 1);  // mono
  put32(&h[24], sample_rate);
  put32(&h[28], sample_rate * 2);
  put16(&h[32], 2);
  put16(&h[34], 16);
  std::memcpy(&h[36], "data", 4);
  put32(&h[40], data_bytes_);
  std::fseek(file_, 0, SEEK_SET);
  std::fwrite(h.data(), h.size(), 1, file_);
  std::fseek(file_, 0, SEEK_END);
  std::fflush(file_);
}

void WavSpeaker::wait(std::uint32_t ms) {
  // 48 samples a millisecond: lengths are exact to the sample.
  std::uint64_t left = std::uint64_t{ms} * (sample_rate / 1000);
  std::vector<std::uint8_t> chunk;
  while (left > 0 && data_bytes_ < max_data_bytes) {
    const std::uint64_t room = (max_data_bytes - data_bytes_) / 2;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>({left, room, 4800}));
    if (n == 0) break;
    chunk.resize(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
      put16(&chunk[2 * i], static_cast<std::uint16_t>(wave_.next()));
    }
    if (std::fwrite(chunk.data(), chunk.size(), 1, file_) != 1) break;
    data_bytes_ += static_cast<std::uint32_t>(chunk.size());
    left -= n;
  }
  write_header();
}

}  // namespace platform
