// A batch file that loops 10,000 times (IF, SHIFT, GOTO), against the same
// loop in dash, run one after the other in each iteration. The counters are
// the medians in milliseconds and their ratio (ours / dash); the goal is a
// ratio of at most 5. The batch file is read again at every line, as DOS
// reads it, and every GOTO finds its label.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_machine.h"
#include "bench/bench_peer.h"
#include "platform/machine/machine.h"

namespace {

constexpr int passes = 100;  // of each loop: 100 outer passes of 100 inner ones

std::string words() {
  std::string w;
  for (int i = 0; i < passes; ++i) w += i == 0 ? "x" : " x";
  return w;
}

// One file: the outer loop calls the file itself for the inner loop, whose
// label stands after the outer loop's lines.
std::string batch_loop() {
  return "@ECHO OFF\r\n"
         "IF \"%1\"==\"-\" GOTO INNER\r\n"
         ":OUTER\r\n"
         "IF \"%1\"==\"\" GOTO END\r\n"
         "CALL LOOP.BAT - " + words() + "\r\n"
         "SHIFT\r\n"
         "GOTO OUTER\r\n"
         ":INNER\r\n"
         "SHIFT\r\n"
         ":ILOOP\r\n"
         "IF \"%1\"==\"\" GOTO END\r\n"
         "SHIFT\r\n"
         "GOTO ILOOP\r\n"
         ":END\r\n";
}

std::string dash_loop() {
  return "inner() { while [ -n \"$1\" ]; do shift; done; }\n"
         "outer() { while [ -n \"$1\" ]; do inner " + words() + "; shift; done; }\n"
         "outer " + words() + "\n";
}

}  // namespace

static void batch_loop_against_dash(benchmark::State& state) {
  BenchMachine machine;
  std::ofstream(machine.dir() / "LOOP.BAT", std::ios::binary) << batch_loop();
  std::ofstream(machine.dir() / "loop.sh", std::ios::binary) << dash_loop();
  // Files older than a tick of the file clock, as a batch file on a disk is.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string line = "LOOP.BAT " + words();
  std::vector<std::int64_t> ours;
  std::vector<std::int64_t> dash;
  for (auto _ : state) {
    const auto began = bench_peer::Clock::now();
    benchmark::DoNotOptimize(platform::run_command(line));
    ours.push_back(bench_peer::ns_since(began));
    const std::int64_t peer = bench_peer::run_ns({"/bin/dash", "loop.sh"}, machine.dir().string());
    if (peer < 0) {
      state.SkipWithError("dash did not run");
      return;
    }
    dash.push_back(peer);
  }
  const double ours_ms = bench_peer::median_ms(ours);
  const double dash_ms = bench_peer::median_ms(dash);
  state.counters["passes"] = passes * passes;
  state.counters["ours_ms"] = ours_ms;
  state.counters["dash_ms"] = dash_ms;
  state.counters["ratio"] = dash_ms > 0 ? ours_ms / dash_ms : 0;
}
BENCHMARK(batch_loop_against_dash)->Unit(benchmark::kMillisecond);
