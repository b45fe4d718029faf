// The speaker as a WAV file: RIFF header, one fmt chunk (PCM, 1 channel,
// 16 bits), one data chunk. The header is rewritten after every wait, so a
// program that ends in any way leaves a file that plays.
#include <unistd.h>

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
static_assert(WavSpeaker::most_data_bytes == 0xFFFFFFFFu - header_bytes);

void put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
  put16(p, static_cast<std::uint16_t>(v));
  put16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

Outcome<std::unique_ptr<WavSpeaker>> WavSpeaker::create(const std::string& path, Report report,
                                                         std::uint32_t data_limit) {
  // Never a FIFO or a device: the header is rewritten in place, and a pipe
  // without a reader would hold the start for ever.
  const auto opened = open_setting_file(path, SettingFileUse::replace);
  if (!opened) {
    return Outcome<std::unique_ptr<WavSpeaker>>::failure("cannot write the sound file " + path +
                                                         ": " + opened.error);
  }
  std::FILE* f = *opened;
  // Unbuffered: a sample write that returns has reached the file (or
  // failed), so that the header never counts samples a full disk lost.
  std::setvbuf(f, nullptr, _IONBF, 0);
  std::unique_ptr<WavSpeaker> s(
      new WavSpeaker(f, path, std::move(report), std::min(data_limit, most_data_bytes)));
  // The first write, now: a disk with no room for the header has none for
  // the sound either, and the start says so rather than the end.
  errno = 0;
  if (!s->write_header()) {
    const int err = errno != 0 ? errno : ENOSPC;
    s->failed_ = true;
    return Outcome<std::unique_ptr<WavSpeaker>>::failure("cannot write the sound file " + path +
                                                         ": " + std::strerror(err));
  }
  return accepted(std::move(s));
}

WavSpeaker::WavSpeaker(std::FILE* file, std::string path, Report report,
                       std::uint32_t data_limit)
    : file_(file), path_(std::move(path)), report_(std::move(report)), data_limit_(data_limit) {
  if (!report_) report_ = [](const std::string& message) { say_at_the_end(message); };
}

WavSpeaker::~WavSpeaker() {
  // The last count of the samples that are in the file.
  write_header();
  std::fclose(file_);
}

bool WavSpeaker::write_header() {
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
  bool written =
      std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h.data(), h.size(), 1, file_) == 1;
  // The samples go on after the last one counted: bytes of a chunk that
  // was only partly written are overwritten, never counted.
  written = std::fseek(file_, header_bytes + data_bytes_, SEEK_SET) == 0 && written;
  return std::fflush(file_) == 0 && written;
}

// The first failure is said once; the file keeps the sound up to there
// (its header counts the samples written), and the run goes on without.
void WavSpeaker::fail(int err) {
  if (failed_) return;
  failed_ = true;
  // A chunk written in part is cut off, so that the file ends with its
  // last whole sample; where that fails the header still counts only those.
  const bool cut = ::ftruncate(fileno(file_), header_bytes + data_bytes_) == 0;
  static_cast<void>(cut);
  write_header();
  const unsigned tenths = data_bytes_ / (sample_rate * 2 / 10);
  report_("speaker: cannot write the sound file " + path_ + ": " +
          std::strerror(err != 0 ? err : ENOSPC) + "; it holds the first " +
          std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s of the sound");
}

void WavSpeaker::wait(std::uint32_t ms) {
  if (failed_) return;
  // 48 samples a millisecond: lengths are exact to the sample.
  std::uint64_t left = std::uint64_t{ms} * (sample_rate / 1000);
  std::vector<std::uint8_t> chunk;
  while (left > 0) {
    const std::uint64_t room = (data_limit_ - data_bytes_) / 2;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>({left, room, 4800}));
    if (n == 0) break;
    chunk.resize(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
      put16(&chunk[2 * i], static_cast<std::uint16_t>(wave_.next()));
    }
    errno = 0;
    if (std::fwrite(chunk.data(), chunk.size(), 1, file_) != 1) {
      fail(errno);
      return;
    }
    data_bytes_ += static_cast<std::uint32_t>(chunk.size());
    left -= n;
  }
  errno = 0;
  if (!write_header()) {
    fail(errno);
  } else if (left > 0) {
    fail(EFBIG);  // no room in a WAV file's sizes for the rest
  }
}

}  // namespace platform
