// What a scan of install.sys costs: every line is one open, seek, read and
// close of the file, and each step of the installer scans the whole script.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_machine.h"
#include "bench/bench_peer.h"
#include "install/install_program.h"
#include "install/installer_state.h"
#include "install/script_reader.h"

namespace {

// A script of `packages` packages of three paths each, ending in the marker.
std::string make_script(int packages) {
  std::string s = "Benchmark Suite\r\n<<MENU>>\r\n";
  for (int p = 1; p <= packages; ++p) s += "Package " + std::to_string(p) + "\r\n";
  for (int p = 1; p <= packages; ++p) {
    s += "<<PATH>><" + std::to_string(p) + ">\r\nPROG\r\nDATA\r\nHELP\r\n";
    for (int path = 1; path <= 3; ++path) {
      s += "<<COMAND>><" + std::to_string(p) + "><" + std::to_string(path) +
           ">\r\n<COPY A:\\PROG\\*.*><>\r\n";
    }
  }
  return s + "<<END>>\r\n";
}

}  // namespace

static void scan_whole_script(benchmark::State& state) {
  BenchMachine machine;
  std::ofstream(machine.dir() / "install.sys", std::ios::binary)
      << make_script(static_cast<int>(state.range(0)));
  installer::allocate_tables();
  int lines = 0;
  installer::SectionReader menu;
  menu.keyword = "<<MENU>>";
  menu.take_line = [&](std::string_view) {
    ++lines;
    return installer::ScanStep::go_on;
  };
  for (auto _ : state) {
    benchmark::DoNotOptimize(installer::scan_script(menu));
  }
  installer::release_tables();
  state.SetLabel(std::to_string(lines / state.iterations()) + " menu lines per scan");
}
BENCHMARK(scan_whole_script)->Arg(2)->Arg(15);

namespace {

// The start of every line of a script: where the scan reads a block.
std::vector<std::int32_t> line_starts(const std::string& script) {
  std::vector<std::int32_t> starts{0};
  for (std::size_t i = 0; i + 1 < script.size(); ++i)
    if (script[i] == '\n') starts.push_back(static_cast<std::int32_t>(i + 1));
  return starts;
}

std::int64_t median(std::vector<std::int64_t> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

// The scan of a whole script beside the least a line can cost: a bare
// open, 256-byte pread and close of the host file at the start of every
// line. The two alternate within each iteration; the counters are medians
// in microseconds per scan and their ratio (the goal: at most 2).
static void script_scan_against_bare_reads(benchmark::State& state) {
  BenchMachine machine;
  const std::string script = make_script(static_cast<int>(state.range(0)));
  std::ofstream(machine.dir() / "install.sys", std::ios::binary) << script;
  const std::string host = (machine.dir() / "install.sys").string();
  const std::vector<std::int32_t> starts = line_starts(script);
  installer::allocate_tables();
  installer::SectionReader every_line;
  every_line.keyword = "<<END>>";  // no section: the scan reads every line to the end
  std::vector<std::int64_t> scans;
  std::vector<std::int64_t> bares;
  using clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto t0 = clock::now();
    benchmark::DoNotOptimize(installer::scan_script(every_line));
    const auto t1 = clock::now();
    std::array<char, 256> block{};
    for (const std::int32_t offset : starts) {
      const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
      benchmark::DoNotOptimize(::pread(fd, block.data(), block.size(), offset));
      ::close(fd);
    }
    const auto t2 = clock::now();
    scans.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
    bares.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(t2 - t1).count());
  }
  installer::release_tables();
  const double scan_us = static_cast<double>(median(scans)) / 1000.0;
  const double bare_us = static_cast<double>(median(bares)) / 1000.0;
  state.counters["lines"] = static_cast<double>(starts.size());
  state.counters["scan_us"] = scan_us;
  state.counters["bare_us"] = bare_us;
  state.counters["ratio"] = bare_us > 0 ? scan_us / bare_us : 0;
}
BENCHMARK(script_scan_against_bare_reads)->Arg(15)->Arg(1000);

namespace {

// A script of exactly `lines` lines: the title, a menu of 15 packages, then
// command sections of 25 lines each, package by package, and the end marker.
std::string make_long_script(int lines) {
  std::string s = "Benchmark Suite\r\n<<MENU>>\r\n";
  int n = 2;
  for (int p = 1; p <= 15; ++p, ++n) s += "Package " + std::to_string(p) + "\r\n";
  for (int section = 0; n < lines - 1; ++section) {
    s += "<<COMAND>><" + std::to_string(section % 15 + 1) + "><" + std::to_string(section % 7 + 1) +
         ">\r\n";
    ++n;
    for (int i = 0; i < 25 && n < lines - 1; ++i, ++n)
      s += "<COPY A:\\P" + std::to_string(i) + "\\*.*><>\r\n";
  }
  return s + "<<END>>\r\n";
}

}  // namespace

// A scan of a 100,000-line install.sys beside one read of the same file by
// another program, `wc -l` (its start included, as a user running it sees
// it), and beside the least a scan that reads every line from the file can
// cost (one pread of 256 bytes a line from a descriptor held open, nothing
// else). The three alternate within each of a fixed number of rounds, on one
// CPU. The counters are medians in milliseconds: wc_start_ms is `wc -l` on
// an empty file, the part of wc_ms that is starting a program; ratio is the
// median of the rounds' scan / wc, ratio_q1 and ratio_q3 bound its middle
// half (the goal: at most 20).
static void script_scan_against_wc(benchmark::State& state) {
  BenchMachine machine;
  const std::string script = make_long_script(static_cast<int>(state.range(0)));
  std::ofstream(machine.dir() / "install.sys", std::ios::binary) << script;
  std::ofstream(machine.dir() / "EMPTY");
  const std::string host = (machine.dir() / "install.sys").string();
  const std::string empty = (machine.dir() / "EMPTY").string();
  const std::vector<std::int32_t> starts = line_starts(script);
  // Older than a tick of the file clock, as a script on a disk is.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  installer::allocate_tables();
  installer::SectionReader every_line;
  every_line.keyword = "<<END>>";  // no section: the scan reads every line to the end
  std::vector<std::int64_t> scans;
  std::vector<std::int64_t> wcs;
  std::vector<std::int64_t> starts_only;
  std::vector<std::int64_t> floors;
  std::vector<double> ratios;
  const bench_peer::OnThisCpu one_cpu;
  for (auto _ : state) {
    auto began = bench_peer::Clock::now();
    benchmark::DoNotOptimize(installer::scan_script(every_line));
    const std::int64_t scan = bench_peer::ns_since(began);
    const std::int64_t wc = bench_peer::run_ns({"/usr/bin/wc", "-l", host});
    const std::int64_t wc_start = bench_peer::run_ns({"/usr/bin/wc", "-l", empty});
    if (wc <= 0 || wc_start < 0) {
      state.SkipWithError("wc did not run");
      break;
    }
    scans.push_back(scan);
    wcs.push_back(wc);
    starts_only.push_back(wc_start);
    ratios.push_back(static_cast<double>(scan) / static_cast<double>(wc));
    began = bench_peer::Clock::now();
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOATIME);
    std::array<char, 256> block{};
    for (const std::int32_t offset : starts)
      benchmark::DoNotOptimize(::pread(fd, block.data(), block.size(), offset));
    ::close(fd);
    floors.push_back(bench_peer::ns_since(began));
  }
  installer::release_tables();
  state.counters["lines"] = static_cast<double>(starts.size());
  state.counters["rounds"] = static_cast<double>(ratios.size());
  state.counters["one_cpu"] = one_cpu.held() ? 1 : 0;
  state.counters["scan_ms"] = bench_peer::median_ms(scans);
  state.counters["wc_ms"] = bench_peer::median_ms(wcs);
  state.counters["wc_start_ms"] = bench_peer::median_ms(starts_only);
  state.counters["pread_only_ms"] = bench_peer::median_ms(floors);
  state.counters["ratio"] = bench_peer::quantile(ratios, 0.5);
  state.counters["ratio_q1"] = bench_peer::quantile(ratios, 0.25);
  state.counters["ratio_q3"] = bench_peer::quantile(ratios, 0.75);
}
// 21 rounds whatever the run's minimum time, so that a brief run's median
// still stands on as many.
BENCHMARK(script_scan_against_wc)->Arg(100000)->Iterations(21)->Unit(benchmark::kMillisecond);
