// DOS programs on the emulated PC against what they stand beside, each pair
// run one after the other in every iteration, through the command
// interpreter as an install command runs them. Counters: medians in
// milliseconds and their ratio (ours / the other).
//   - start: QUIT.COM, which ends at once, against /bin/true as a host
//     program (the goal: a ratio of at most 15);
//   - copy: a 10 MB file copied by COPY512.COM in 512-byte DOS reads and
//     writes, against the interpreter's own COPY of it (at most 3);
//   - against Debian's dosbox, where it is installed (else skipped), start
//     to exit: QUIT.COM as the short tool (the goal: a ratio of at most
//     0.05, 20 times faster) and SPINSUM.COM's CPU-bound loop against
//     dosbox at cycles=max with its fastest core, the dynamic one (at most
//     1), and SPINNEAR.COM, the same loop writing into its code's page.
//     dosbox runs headless, without sound, each run under a timeout.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

std::string dosbox_path() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/usr/games"}) {
    const fs::path p = fs::path(dir) / "dosbox";
    if (fs::exists(p)) return p;
  }
  return {};
}

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// dosbox with a folder of its own as C:, its settings file and its home
// (where it keeps what it writes of its own) beside it.
class Dosbox {
 public:
  Dosbox(const std::string& program, const std::string& core) : program_(dosbox_path()) {
    std::string pattern = (fs::temp_directory_path() / "winlib-bench-dosbox-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    dir_ = pattern;
    c_ = dir_ / "C";
    fs::create_directory(c_);
    fs::copy_file(fs::path(WINLIB_BUILD_DIR) / "bench" / "dos" / program, c_ / program);
    std::ofstream(dir_ / "run.conf")
        << "[cpu]\ncore=" << core << "\ncycles=max\n[mixer]\nnosound=true\n"
        << "[midi]\nmpu401=none\nmididevice=none\n[sblaster]\nsbtype=none\noplmode=none\n"
        << "[gus]\ngus=false\n[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
        << "[serial]\nserial1=disabled\nserial2=disabled\n[dos]\nkeyboardlayout=none\n"
        << "[ipx]\nipx=false\n[autoexec]\n";
  }
  ~Dosbox() {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  Dosbox(const Dosbox&) = delete;
  Dosbox& operator=(const Dosbox&) = delete;

  bool found() const { return !program_.empty() && !dir_.empty(); }
  const fs::path& c() const { return c_; }
  // Runs one command line on C: and exits: nanoseconds from start to exit,
  // -1 when it failed or was still running after a minute.
  std::int64_t run(const std::string& line) const {
    return bench_peer::run_ns({"/usr/bin/timeout", "60", "/usr/bin/env", "HOME=" + dir_.string(),
                               "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", program_, "-conf",
                               (dir_ / "run.conf").string(), "-c", "mount c \"" + c_.string() + "\"",
                               "-c", "c:", "-c", line, "-c", "exit"},
                              dir_.string());
  }

 private:
  std::string program_;
  fs::path dir_;
  fs::path c_;
};

// Runs a command line through the interpreter, as an install command runs,
// and adds its time to `times`; false, with the benchmark stopped by
// `failed`, when the line ends with an error level other than 0.
bool run_timed(benchmark::State& state, const std::string& line, std::vector<std::int64_t>& times,
               const char* failed) {
  const auto began = bench_peer::Clock::now();
  if (platform::run_command(line) != 0) {
    state.SkipWithError(failed);
    return false;
  }
  times.push_back(bench_peer::ns_since(began));
  return true;
}

// The same on dosbox, start to exit.
bool run_timed(benchmark::State& state, const Dosbox& box, const std::string& line,
               std::vector<std::int64_t>& times) {
  const std::int64_t took = box.run(line);
  if (took < 0) {
    state.SkipWithError("dosbox failed");
    return false;
  }
  times.push_back(took);
  return true;
}

// False, with the benchmark skipped, where dosbox is not installed.
bool dosbox_found(benchmark::State& state, const Dosbox& box) {
  if (box.found()) return true;
  state.SkipWithError("dosbox is not installed (Debian package dosbox)");
  return false;
}

}  // namespace

static void dos_program_start_against_bin_true(benchmark::State& state) {
  BenchMachine machine;
  put_program(machine, "QUIT.COM");
  fs::copy_file("/bin/true", machine.dir() / "TRUE");
  std::vector<std::int64_t> ours;
  std::vector<std::int64_t> other;
  for (auto _ : state) {
    if (!run_timed(state, "QUIT", ours, "QUIT.COM failed") ||
        !run_timed(state, "TRUE", other, "/bin/true failed"))
      return;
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
    if (!run_timed(state, "COPY512", ours, "COPY512.COM failed") ||
        !run_timed(state, "COPY BIG.DAT COPIED.DAT", other, "COPY failed"))
      return;
    if (fs::file_size(machine.dir() / "OUT.DAT") != fs::file_size(machine.dir() / "BIG.DAT")) {
      state.SkipWithError("COPY512.COM copied a different length");
      return;
    }
  }
  report(state, ours, other);
}
BENCHMARK(dos_copy_in_512_byte_calls_against_copy)->Unit(benchmark::kMillisecond);

static void dos_short_tool_against_dosbox(benchmark::State& state) {
  Dosbox box("QUIT.COM", "auto");
  if (!dosbox_found(state, box)) return;
  BenchMachine machine;
  put_program(machine, "QUIT.COM");
  std::vector<std::int64_t> ours;
  std::vector<std::int64_t> other;
  for (auto _ : state) {
    if (!run_timed(state, "QUIT", ours, "QUIT.COM failed") ||
        !run_timed(state, box, "QUIT", other))
      return;
  }
  report(state, ours, other);
}
BENCHMARK(dos_short_tool_against_dosbox)->Unit(benchmark::kMillisecond);

// Runs a CPU-bound loop on both, start to exit, checking that both printed
// the same sum.
static void cpu_loop_against_dosbox(benchmark::State& state, const std::string& program) {
  Dosbox box(program, "dynamic");
  if (!dosbox_found(state, box)) return;
  BenchMachine machine;
  put_program(machine, program);
  const std::string line = program.substr(0, program.find('.')) + " > SUM.TXT";
  std::vector<std::int64_t> ours;
  std::vector<std::int64_t> other;
  for (auto _ : state) {
    if (!run_timed(state, line, ours, "the loop failed on our PC") ||
        !run_timed(state, box, line, other))
      return;
    // Both ran the whole loop: the same sum.
    const std::string sum = read_all(machine.dir() / "SUM.TXT");
    if (sum.size() != 6 || sum != read_all(box.c() / "SUM.TXT")) {
      state.SkipWithError("the loop's sum differs from dosbox's");
      return;
    }
  }
  report(state, ours, other);
}

static void dos_cpu_loop_against_dosbox_at_cycles_max(benchmark::State& state) {
  cpu_loop_against_dosbox(state, "SPINSUM.COM");
}
BENCHMARK(dos_cpu_loop_against_dosbox_at_cycles_max)->Unit(benchmark::kMillisecond);

// The same loop writing into its code's own page on every step: the CPU
// emulator library then checks each write for code it has translated.
static void dos_cpu_loop_writing_beside_its_code_against_dosbox(benchmark::State& state) {
  cpu_loop_against_dosbox(state, "SPINNEAR.COM");
}
BENCHMARK(dos_cpu_loop_writing_beside_its_code_against_dosbox)->Unit(benchmark::kMillisecond);
