// What a page of the text viewer costs on a file of 1 MiB and of 1 GiB: the
// first page, a PgDn and a PgUp in the middle of the file, the last page
// reached by seeking there, and the End key against the first page. Each page reads one 2000-byte block anew, so the
// time per page and the memory must not grow with the file. The peak
// resident memory of each benchmark is its counter peak_rss_kib (the peak is
// reset at the start of each one).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_machine.h"
#include "platform/console/keyboard.h"
#include "platform/machine/machine.h"
#include "winlib/files_and_devices.h"
#include "winlib/text_viewer.h"
#include "winlib/window_manager.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keys from a list, with the moment each one was asked for: the time
// between two asks is what the key before cost.
class TimedKeys : public platform::KeySource {
 public:
  explicit TimedKeys(std::vector<std::uint16_t> keys) : keys_(std::move(keys)) {}
  std::optional<std::uint16_t> next_key(bool) override {
    asked_.push_back(Clock::now());
    if (taken_ == keys_.size()) return std::nullopt;
    return keys_[taken_++];
  }
  bool key_waiting() override { return taken_ < keys_.size(); }
  const std::vector<Clock::time_point>& asked() const { return asked_; }

 private:
  std::vector<std::uint16_t> keys_;
  std::size_t taken_ = 0;
  std::vector<Clock::time_point> asked_;
};

// The peak resident memory in KiB from the kernel's account (VmHWM), and a
// reset of it, so each benchmark reports its own peak.
long peak_rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A text file of size bytes: lines of 20 to 90 characters with CR LF,
// written a MiB at a time.
void make_text_file(const std::filesystem::path& path, std::uint64_t size) {
  std::ofstream out(path, std::ios::binary);
  std::string chunk;
  std::uint64_t written = 0;
  std::uint64_t n = 0;
  while (written < size) {
    chunk.clear();
    while (chunk.size() < (1u << 20)) {
      char line[128];
      const int length = 20 + static_cast<int>(n * 37 % 71);
      const int head = std::snprintf(line, sizeof line, "%llu ", static_cast<unsigned long long>(n));
      std::string text(line, static_cast<std::size_t>(head));
      text.resize(static_cast<std::size_t>(length), static_cast<char>('a' + n % 26));
      chunk += text + "\r\n";
      ++n;
    }
    const std::uint64_t take = std::min<std::uint64_t>(chunk.size(), size - written);
    out.write(chunk.data(), static_cast<std::streamsize>(take));
    written += take;
  }
}

enum class Page { first, page_down_middle, page_up_middle, last_by_seeking };

// Views the file of state.range(0) MiB: per iteration one page of the kind
// asked for, timed by hand from the key before it to the key after it.
void view_page(benchmark::State& state, Page page) {
  BenchMachine machine;
  const std::uint64_t size = static_cast<std::uint64_t>(state.range(0)) << 20;
  const std::filesystem::path file = machine.dir() / "VIEW.TXT";
  make_text_file(file, size);
  std::array<char, 3> swap_drive{};
  winlib::init_window(1, 1, 1, swap_drive.data(), 1);
  winlib::draw_window(1, 1, 80, 25, 2, 0, 14, 1, 1, 0, 0, 0, 0);
  reset_peak_rss();

  const std::int64_t middle = static_cast<std::int64_t>(size / 2);
  const std::int64_t last = static_cast<std::int64_t>(size) - 1500;
  for (auto _ : state) {
    std::vector<std::uint16_t> keys;
    std::int64_t start = 0;
    switch (page) {
      case Page::first: keys = {platform::key::esc}; break;
      case Page::page_down_middle: keys = {platform::key::pgdn, platform::key::esc}; start = middle; break;
      case Page::page_up_middle: keys = {platform::key::pgup, platform::key::esc}; start = middle; break;
      case Page::last_by_seeking: keys = {platform::key::esc}; start = last; break;
    }
    auto source = std::make_unique<TimedKeys>(keys);
    TimedKeys& timed = *source;
    platform::keyboard().set_source(std::move(source));
    const Clock::time_point began = Clock::now();
    benchmark::DoNotOptimize(winlib::view_text_file_at("VIEW.TXT", 1, start));
    const auto& asked = timed.asked();
    // The first page: from the call to the first key; a key's page: from
    // that key to the next.
    const auto from = page == Page::first || page == Page::last_by_seeking ? began : asked[0];
    const auto to = page == Page::first || page == Page::last_by_seeking ? asked[0] : asked[1];
    state.SetIterationTime(std::chrono::duration<double>(to - from).count());
  }
  state.counters["peak_rss_kib"] = static_cast<double>(peak_rss_kib());
  state.counters["file_mib"] = static_cast<double>(state.range(0));
  winlib::end_window();
  std::filesystem::remove(file);
}

void first_page(benchmark::State& state) { view_page(state, Page::first); }
void page_down_in_the_middle(benchmark::State& state) { view_page(state, Page::page_down_middle); }
void page_up_in_the_middle(benchmark::State& state) { view_page(state, Page::page_up_middle); }
void last_page_by_seeking(benchmark::State& state) { view_page(state, Page::last_by_seeking); }

}  // namespace

BENCHMARK(first_page)->Arg(1)->Arg(1024)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(page_down_in_the_middle)->Arg(1)->Arg(1024)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(page_up_in_the_middle)->Arg(1)->Arg(1024)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(last_page_by_seeking)->Arg(1)->Arg(1024)->UseManualTime()->Unit(benchmark::kMicrosecond);

namespace {

// A file of size bytes whose first and last MiB are text and whose middle is
// a hole (never written), so that a 1 GiB file costs nothing to make.
void make_sparse_text_file(const std::filesystem::path& path, std::uint64_t size) {
  const std::filesystem::path part = path.string() + ".part";
  make_text_file(part, std::uint64_t{1} << 20);
  std::ifstream in(part, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(part);
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.seekp(static_cast<std::streamoff>(size - text.size()));
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::int64_t median_ns(std::vector<std::int64_t> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

// The End key on a file of state.range(0) MiB against the first page, both
// in each iteration (the first page from the call to the End key, End's page
// from that key to the next). Counters: medians in microseconds and End's
// page less the first one (the goal: under 1000).
static void end_key_against_first_page(benchmark::State& state) {
  BenchMachine machine;
  const std::uint64_t size = static_cast<std::uint64_t>(state.range(0)) << 20;
  const std::filesystem::path file = machine.dir() / "VIEW.TXT";
  make_sparse_text_file(file, size);
  std::array<char, 3> swap_drive{};
  winlib::init_window(1, 1, 1, swap_drive.data(), 1);
  winlib::draw_window(1, 1, 80, 25, 2, 0, 14, 1, 1, 0, 0, 0, 0);
  std::vector<std::int64_t> firsts;
  std::vector<std::int64_t> ends;
  for (auto _ : state) {
    auto source = std::make_unique<TimedKeys>(std::vector<std::uint16_t>{platform::key::end,
                                                                         platform::key::esc});
    TimedKeys& timed = *source;
    platform::keyboard().set_source(std::move(source));
    const Clock::time_point began = Clock::now();
    benchmark::DoNotOptimize(winlib::view_text_file("VIEW.TXT", 1));
    const auto& asked = timed.asked();
    firsts.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(asked[0] - began).count());
    ends.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(asked[1] - asked[0]).count());
  }
  const double first_us = static_cast<double>(median_ns(firsts)) / 1000.0;
  const double end_us = static_cast<double>(median_ns(ends)) / 1000.0;
  state.counters["file_mib"] = static_cast<double>(state.range(0));
  state.counters["first_us"] = first_us;
  state.counters["end_us"] = end_us;
  state.counters["end_less_first_us"] = end_us - first_us;
  winlib::end_window();
  std::filesystem::remove(file);
}
BENCHMARK(end_key_against_first_page)->Arg(1024)->Unit(benchmark::kMicrosecond);
