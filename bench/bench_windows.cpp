// What a window costs: every open writes a 4056-byte WIN.DAT slot and every
// close reads it back, so the disk round trip is the price of a dialog.
#include <benchmark/benchmark.h>

#include <array>

#include "bench/bench_machine.h"
#include "winlib/window_manager.h"

static void open_and_close_window(benchmark::State& state) {
  BenchMachine machine;
  std::array<char, 3> swap_drive{};
  winlib::init_window(6, 2, 2, swap_drive.data(), 1);
  for (auto _ : state) {
    winlib::open_window(1, 20, 5, 48, 13, 2, 1, 14, 1, 1, 8, 0, 0, 0);
    benchmark::DoNotOptimize(winlib::close_window(1));
  }
  winlib::end_window();
}
BENCHMARK(open_and_close_window);

static void start_and_stop_window_system(benchmark::State& state) {
  BenchMachine machine;
  for (auto _ : state) {
    std::array<char, 3> swap_drive{};
    winlib::init_window(3, 3, 2, swap_drive.data(), 1);
    benchmark::DoNotOptimize(winlib::end_window());
  }
}
BENCHMARK(start_and_stop_window_system);

static void print_in_window(benchmark::State& state) {
  BenchMachine machine;
  std::array<char, 3> swap_drive{};
  winlib::init_window(6, 2, 2, swap_drive.data(), 1);
  winlib::draw_window(10, 5, 70, 20, 2, 1, 14, 1, 1, 8, 0, 0, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(winlib::print_at(2, 2, "%s %d", "Program directory", 42));
  }
  winlib::end_window();
}
BENCHMARK(print_in_window);
