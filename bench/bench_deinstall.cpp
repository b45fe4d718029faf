// What a deinstallation costs against the bare reads it is made of: the scan
// starts again from the top of install.sys for every pass of every path, and
// each line is one open, seek, read and close of the file. Both runs read
// the same lines in the same order; their ratio is the price of the scan,
// the field splitting, the probes and the deletions on top of the reads.
// The bare loop reads through stdio (fopen, fseek, fread, fclose), whose
// buffer takes a whole disk block per open: a ratio below 1 means the
// library's own block read costs less than that, scan and all.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_machine.h"
#include "install/install_program.h"
#include "install/installer_state.h"
#include "install/installer_steps.h"
#include "install/slot_text.h"
#include "winlib/window_manager.h"

namespace {

namespace fs = std::filesystem;

constexpr int script_lines = 10000;
constexpr int paths = 15;
constexpr int passes = 3;
constexpr int body_lines = 4;

std::string dir_name(int path) {
  return std::string(path < 10 ? "P0" : "P") + std::to_string(path);
}

// A script of exactly script_lines lines: title, the 45 deinstallation
// sections of package 1 spread evenly through free lines, the end marker.
// Free lines hold "<<" so that every body ends right after its lines.
// Pass 0 deletes four files, pass 1 probes for a missing file and deletes
// one, pass 2 probes for KEEP.ME, finds it and keeps its file.
struct Script {
  std::string text;
  std::vector<std::int32_t> offsets;  // of every line
  std::vector<int> header_line;       // [(path - 1) * passes + pass]
};

Script make_script() {
  std::vector<std::string> lines{"Deinstallation benchmark"};
  const int section_lines = paths * passes * (1 + body_lines);
  const int free_lines = script_lines - 2 - section_lines;
  const int gap = free_lines / (paths * passes);
  Script s;
  s.header_line.resize(paths * passes);
  int free_made = 0;
  // Sections in pass-major order, so that each pass is found further down.
  for (int pass = 0; pass < passes; ++pass) {
    for (int path = 1; path <= paths; ++path) {
      for (int i = 0; i < gap; ++i)
        lines.push_back("<<NOTE>> free line " + std::to_string(++free_made));
      s.header_line[(path - 1) * passes + pass] = static_cast<int>(lines.size());
      lines.push_back("<<DFILES>><1><" + std::to_string(path) + "><" + std::to_string(pass) + ">");
      const std::string p = std::to_string(path);
      if (pass == 0) {
        for (const char* f : {"A.EXE", "B.DAT", "C.HLP", "D.TXT"}) lines.push_back(f);
      } else if (pass == 1) {
        lines.push_back("<" + p + "><MISSING.X>");
        lines.push_back("<16><P1.DAT>");
        lines.push_back("<" + p + "><NOWHERE.*>");
        lines.push_back("<16><P1.OLD>");
      } else {
        lines.push_back("<" + p + "><KEEP.ME>");
        lines.push_back("<16><P2.DAT>");
        lines.push_back("<" + p + "><*.ME>");
        lines.push_back("<16><P2.OLD>");
      }
    }
  }
  while (static_cast<int>(lines.size()) < script_lines - 1)
    lines.push_back("<<NOTE>> free line " + std::to_string(++free_made));
  lines.push_back("<<END>>");
  for (const std::string& line : lines) {
    s.offsets.push_back(static_cast<std::int32_t>(s.text.size()));
    s.text += line + "\r\n";
  }
  return s;
}

const char* const deleted_files[] = {"A.EXE", "B.DAT", "C.HLP", "D.TXT", "P1.DAT", "P1.OLD"};

void lay_out_files(const fs::path& root) {
  for (int path = 1; path <= paths; ++path) {
    const fs::path dir = root / dir_name(path);
    fs::create_directories(dir);
    for (const char* f : deleted_files) std::ofstream(dir / f) << "x";
    for (const char* f : {"KEEP.ME", "P2.DAT", "P2.OLD"}) std::ofstream(dir / f) << "x";
  }
}

// The package as the paths dialog leaves it, on drive A.
void set_package() {
  installer::InstallerState& s = installer::state();
  s.start_drive = 0;
  installer::set_slot(s.start_directory, "A:\\");
  s.package_choice = 1;
  s.path_count = paths;
  for (int path = 1; path <= paths; ++path) {
    installer::set_slot((*s.path_table)[static_cast<std::size_t>(path - 1)],
                        "A:\\" + dir_name(path) + "\\");
  }
  // The directories keep KEEP.ME, so their removal fails and they stay.
  installer::set_slot((*s.created_dirs)[0], "A:\\P01");
  for (int path = 2; path <= paths; ++path)
    installer::set_slot((*s.created_dirs)[static_cast<std::size_t>(path - 1)],
                        "..\\" + dir_name(path));
}

// The same lines read bare: for each pass of each path, every line from the
// top to the line that ends the section's body, then one read of the whole
// script down to the end marker for each path. Returns the lines read.
long read_lines_bare(const Script& script, const std::string& host) {
  std::array<char, 256> block{};
  long reads = 0;
  auto read_lines = [&](int last) {
    for (int line = 0; line <= last; ++line) {
      std::FILE* f = std::fopen(host.c_str(), "rb");
      std::fseek(f, script.offsets[static_cast<std::size_t>(line)], SEEK_SET);
      benchmark::DoNotOptimize(std::fread(block.data(), 1, block.size(), f));
      std::fclose(f);
    }
    reads += last + 1;
  };
  for (int path = 1; path <= paths; ++path) {
    for (int pass = 0; pass < passes; ++pass) {
      read_lines(script.header_line[static_cast<std::size_t>((path - 1) * passes + pass)] +
                 body_lines + 1);
    }
    read_lines(script_lines - 1);
  }
  return reads;
}

double milliseconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

// The deinstallation and the bare reads alternate in every iteration; the
// counters give both times per run (ms) and their ratio.
static void deinstall_against_bare_reads(benchmark::State& state) {
  BenchMachine machine;
  const Script script = make_script();
  const std::string host = (machine.dir() / "install.sys").string();
  std::ofstream(host, std::ios::binary) << script.text;
  installer::allocate_tables();
  std::array<char, 3> swap_drive{};
  winlib::init_window(6, 2, 2, swap_drive.data(), 1);
  set_package();
  double deinstall_ms = 0;
  double bare_ms = 0;
  long lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    lay_out_files(machine.dir());
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    if (installer::remove_package() != 0) state.SkipWithError("the deinstallation failed");
    deinstall_ms += milliseconds_since(t0);
    t0 = std::chrono::steady_clock::now();
    lines = read_lines_bare(script, host);
    bare_ms += milliseconds_since(t0);
  }
  winlib::end_window();
  installer::release_tables();
  const auto runs = static_cast<double>(state.iterations());
  state.counters["deinstall_ms"] = deinstall_ms / runs;
  state.counters["bare_ms"] = bare_ms / runs;
  state.counters["ratio"] = bare_ms > 0 ? deinstall_ms / bare_ms : 0;
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(deinstall_against_bare_reads)->Iterations(3)->Unit(benchmark::kMillisecond);
