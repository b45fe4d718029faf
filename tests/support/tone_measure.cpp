#include "tests/support/tone_measure.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace testing_support {

namespace {

struct Group {
  std::size_t first_edge;
  std::size_t last_edge;
  std::size_t cycles;
  double period() const { return static_cast<double>(last_edge - first_edge) / cycles; }
};

int sign(std::int16_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// The sign a square wave with a rising edge at `edge` and this period has
// at sample t; 0 when t lies within a sample and a half of an edge, where
// rounding may go either way.
int predicted(double t, double edge, double period) {
  double phase = std::fmod((t - edge) / period, 1.0);
  if (phase < 0) phase += 1.0;
  const double margin = 1.5 / period;
  if (phase < margin || phase > 1 - margin || std::fabs(phase - 0.5) < margin) return 0;
  return phase < 0.5 ? 1 : -1;
}

// Where sound stops following group a and starts following group b.
double boundary(const std::vector<std::int16_t>& x, const Group& a, const Group& b) {
  std::size_t first_off_a = b.first_edge;
  for (std::size_t t = a.last_edge; t < b.first_edge; ++t) {
    const int p = predicted(static_cast<double>(t), static_cast<double>(a.last_edge), a.period());
    if (p != 0 && p != sign(x[t])) {
      first_off_a = t;
      break;
    }
  }
  std::size_t last_off_b = a.last_edge;
  for (std::size_t t = b.first_edge; t-- > a.last_edge;) {
    const int p =
        predicted(static_cast<double>(t), static_cast<double>(b.first_edge), b.period());
    if (p != 0 && p != sign(x[t])) {
      last_off_b = t + 1;
      break;
    }
  }
  return (static_cast<double>(first_off_a) + static_cast<double>(last_off_b)) / 2.0;
}

// The tones of one stretch of sound without silence, [from, to).
void measure_stretch(const std::vector<std::int16_t>& x, std::size_t from, std::size_t to,
                     std::uint32_t rate, std::vector<MeasuredTone>& out) {
  std::vector<std::size_t> edges;
  for (std::size_t i = from + 1; i < to; ++i)
    if (x[i - 1] < 0 && x[i] > 0) edges.push_back(i);
  std::vector<Group> groups;
  for (std::size_t k = 1; k < edges.size(); ++k) {
    const std::size_t d = edges[k] - edges[k - 1];
    if (k >= 2 && !groups.empty() && groups.back().last_edge == edges[k - 1]) {
      const double p = groups.back().period();
      if (std::fabs(static_cast<double>(d) - p) <= std::max(2.0, 0.03 * p)) {
        groups.back().last_edge = edges[k];
        ++groups.back().cycles;
        continue;
      }
    }
    groups.push_back({edges[k - 1], edges[k], 1});
  }
  std::erase_if(groups, [](const Group& g) { return g.cycles < 3; });
  double start = static_cast<double>(from);
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const double end = i + 1 < groups.size() ? boundary(x, groups[i], groups[i + 1])
                                             : static_cast<double>(to);
    out.push_back({rate / groups[i].period(), (end - start) * 1000.0 / rate});
    start = end;
  }
}

}  // namespace

std::vector<MeasuredTone> measure_tones(const std::vector<std::int16_t>& x, std::uint32_t rate) {
  std::vector<MeasuredTone> out;
  std::size_t i = 0;
  while (i < x.size()) {
    std::size_t j = i;
    const bool silent = x[i] == 0;
    while (j < x.size() && (x[j] == 0) == silent) ++j;
    if (silent) {
      out.push_back({0, static_cast<double>(j - i) * 1000.0 / rate});
    } else {
      measure_stretch(x, i, j, rate, out);
    }
    i = j;
  }
  return out;
}

std::vector<std::int16_t> read_raw_samples(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto lo = static_cast<unsigned char>(bytes[2 * i]);
    const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
    samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
  }
  return samples;
}

std::optional<WavSound> read_wav(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u16 = [&](std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      (static_cast<unsigned char>(b[at + 1]) << 8));
  };
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(u16(at) | (static_cast<std::uint32_t>(u16(at + 2)) << 16));
  };
  if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0 ||
      b.compare(36, 4, "data") != 0) {
    error = "not a WAV file of one fmt and one data chunk";
    return std::nullopt;
  }
  WavSound w;
  w.format = u16(20);
  w.channels = u16(22);
  w.rate = u32(24);
  w.bits = u16(34);
  w.data_bytes = u32(40);
  if (u32(4) != 36 + w.data_bytes || b.size() != 44 + std::size_t{w.data_bytes}) {
    error = "the header's sizes do not match the file's";
    return std::nullopt;
  }
  for (std::size_t at = 44; at + 1 < b.size(); at += 2) {
    w.samples.push_back(static_cast<std::int16_t>(u16(at)));
  }
  return w;
}

}  // namespace testing_support
