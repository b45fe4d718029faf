// Start-up in a large folder, beside the same in an empty folder: C: holds
// 10,000 long-named files, and install (destination C) makes its three swap
// files in C:\. Two figures: the whole program, headless, from its start to
// its title screen and its end (the goal: at most 1.5 times the time with an
// empty C:); and the window system's start-up and shutdown alone in this
// process, from a fresh machine as a new process has it (no folder listed
// yet), which shows what the one listing of the folder costs.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>

#include "platform/machine/machine.h"
#include "winlib/library_state.h"
#include "winlib/window_manager.h"

namespace {

namespace fs = std::filesystem;

fs::path make_temp_dir(const char* prefix) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  return mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::path();
}

// One start-up and shutdown of the window system with C: at c_dir, from a
// machine as fresh as a new process's; nanoseconds.
std::int64_t start_and_end(const fs::path& a_dir, const fs::path& c_dir) {
  const auto t0 = std::chrono::steady_clock::now();
  auto m = std::make_unique<platform::Machine>();
  m->dos.map_drive(0, a_dir.string());
  m->dos.map_drive(2, c_dir.string());
  m->dos.select_drive(0);
  platform::install_machine(std::move(m));
  winlib::library() = winlib::LibraryState{};
  std::array<char, 4> drive{'c', '\0', '\0', '\0'};
  winlib::init_window(6, 2, 2, drive.data(), 1);
  winlib::end_window();
  platform::install_machine(nullptr);
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count();
}

// install, headless, from a key script that answers the drive prompt and
// then runs out at the title screen, which ends the run; nanoseconds.
std::int64_t run_install(const fs::path& a_dir, const fs::path& c_dir, const fs::path& keys) {
  const std::string program = std::string(WINLIB_BUILD_DIR) + "/bin/install";
  std::vector<std::string> env_text = {
      "WINLIB_SCREEN=headless", "WINLIB_KEYS=" + keys.string(),
      "WINLIB_DRIVES=A=" + a_dir.string() + ",C=" + c_dir.string(), "PATH=/usr/bin:/bin"};
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const std::string cwd = a_dir.string();
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = -1;
  // The program starts in A:\, as from its distribution disk.
  const std::string here = fs::current_path().string();
  if (chdir(cwd.c_str()) == 0) {
    posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
    if (chdir(here.c_str()) != 0) pid = -1;
  }
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  const auto t1 = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count();
}

double median_us(std::vector<std::int64_t> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : static_cast<double>(v[v.size() / 2]) / 1000.0;
}

// The folders of a comparison: A:, and C: twice, once with `files`
// long-named files and once empty; removed at the end.
struct Folders {
  explicit Folders(int files)
      : a(make_temp_dir("winlib-bench-a")),
        large(make_temp_dir("winlib-bench-large")),
        empty(make_temp_dir("winlib-bench-empty")) {
    for (int i = 0; i < files; ++i)
      std::ofstream(large /
                    ("Quarterly report of the project, draft " + std::to_string(i) + ".txt"));
  }
  ~Folders() {
    std::error_code ec;
    for (const fs::path& p : {a, large, empty}) fs::remove_all(p, ec);
  }
  Folders(const Folders&) = delete;
  Folders& operator=(const Folders&) = delete;
  fs::path a, large, empty;
};

// run(C:) with the large C: and the empty one in turn at every iteration;
// the medians and their ratio (large / empty) as counters.
void large_against_empty(benchmark::State& state, const Folders& folders,
                         const std::function<std::int64_t(const fs::path&)>& run) {
  std::vector<std::int64_t> large_runs;
  std::vector<std::int64_t> empty_runs;
  for (auto _ : state) {
    // A start-up comes long after the folder last changed (the previous
    // run's swap files going): let its clock tick pass, untimed.
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    state.ResumeTiming();
    large_runs.push_back(run(folders.large));
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    state.ResumeTiming();
    empty_runs.push_back(run(folders.empty));
  }
  const double large_us = median_us(large_runs);
  const double empty_us = median_us(empty_runs);
  state.counters["large_us"] = large_us;
  state.counters["empty_us"] = empty_us;
  state.counters["ratio"] = empty_us > 0 ? large_us / empty_us : 0;
}

}  // namespace

static void startup_with_large_c_drive(benchmark::State& state) {
  const Folders folders(static_cast<int>(state.range(0)));
  large_against_empty(state, folders,
                      [&](const fs::path& c) { return start_and_end(folders.a, c); });
}
BENCHMARK(startup_with_large_c_drive)->Arg(10000)->Iterations(41)->Unit(benchmark::kMillisecond);

static void install_start_with_large_c_drive(benchmark::State& state) {
  const Folders folders(static_cast<int>(state.range(0)));
  fs::copy(std::string(WINLIB_BUILD_DIR) + "/examples/disk", folders.a,
           fs::copy_options::recursive);
  const fs::path keys = folders.a.parent_path() / (folders.a.filename().string() + ".keys");
  std::ofstream(keys) << "C Enter\n";
  large_against_empty(state, folders,
                      [&](const fs::path& c) { return run_install(folders.a, c, keys); });
  std::error_code ec;
  fs::remove(keys, ec);
}
BENCHMARK(install_start_with_large_c_drive)
    ->Arg(10000)
    ->Iterations(61)
    ->Unit(benchmark::kMillisecond);
