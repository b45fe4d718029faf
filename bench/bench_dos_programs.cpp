// DOS programs on the emulated PC against what they stand beside, each pair
// run one after the other in every iteration, through the command
// interpreter as an install command runs them. Counters: medians in
// milliseconds and their ratio (ours / the other).
//   - start: QUIT.COM, which ends at once, against /bin/true as a host
//     program (the goal: a ratio of at most 15);
//   - copy: a 10 MB file copied by COPY512.COM in 512-byte DOS reads and
//     writes, against the interpreter's own COPY of it (at most 3).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_machine.h"
#include "bench/bench_peer.h"
#include "platform/machine/machine.h"

namespace {

namespace fs = std::filesystem;

void put_program(const BenchMachine& machine, const std::string& name) {
  fs::copy_file(fs::path(WINLIB_BUILD_DIR) / "bench" / "dos" / name, machine.dir() / name,
                fs::copy_options::overwrite_existing);
}

void report(benchmark::State& state, const std::vector<std::int64_t>& ours,
            const std::vector<std::int64_t>& other) {
  const double ours_ms = bench_peer::median_ms(ours);
  const double other_ms = bench_peer::median_ms(other);
  state.counters["ours_ms"] = ours_ms;
  state.counters["other_ms"] = other_ms;
  state.counters["ratio"] = other_ms > 0 ? ours_ms / other_ms : 0;
}

}  // namespace

static void dos_program_start_against_bin_true(benchmark::State& state) {
  BenchMachine machine;
  put_program(machine, "QUIT.COM");
  fs::copy_file("/bin/true", machine.dir() / "TRUE");
  std::vector<std::int64_t> ours;
  std::vector<std::int64_t> other;
  for (auto _ : state) {
    auto began = bench_peer::Clock::now();
    if (platform::run_command("QUIT") != 0) {
      state.SkipWithError("QUIT.COM failed");
      return;
    }
    ours.push_back(bench_peer::ns_since(began));
    began = bench_peer::Clock::now();
    if (platform::run_command("TRUE") != 0) {
      state.SkipWithError("/bin/true failed");
      return;
    }
    other.push_back(bench_peer::ns_since(began));
  }
  report(state, ours, other);
}
BENCHMARK(dos_program_start_against_bin_true)->Unit(benchmark::kMillisecond);

static void dos_copy_in_512_byte_calls_against_copy(benchmark::State& state) {
  BenchMachine machine;
  put_program(machine, "COPY512.COM");
  {
    std::ofstream big(machine.dir() / "BIG.DAT", std::ios::binary);
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7);
    for (int i = 0; i < 10; ++i) big.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  std::vector<std::int64_t> ours;
  std::vector<std::int64_t> other;
  for (auto _ : state) {
    auto began = bench_peer::Clock::now();
    if (platform::run_command("COPY512") != 0) {
      state.SkipWithError("COPY512.COM failed");
      return;
    }
    ours.push_back(bench_peer::ns_since(began));
    began = bench_peer::Clock::now();
    if (platform::run_command("COPY BIG.DAT COPIED.DAT") != 0) {
      state.SkipWithError("COPY failed");
      return;
    }
    other.push_back(bench_peer::ns_since(began));
    if (fs::file_size(machine.dir() / "OUT.DAT") != fs::file_size(machine.dir() / "BIG.DAT")) {
      state.SkipWithError("COPY512.COM copied a different length");
      return;
    }
  }
  report(state, ours, other);
}
BENCHMARK(dos_copy_in_512_byte_calls_against_copy)->Unit(benchmark::kMillisecond);
