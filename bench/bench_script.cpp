// What a scan of install.sys costs: every line is one open, seek, read and
// close of the file, and each step of the installer scans the whole script.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "bench/bench_machine.h"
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
