// Runs a peer program (wc, dash) beside our own work in the same benchmark
// iteration, so that each ratio compares two runs made under the same load.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

extern char** environ;

namespace bench_peer {

using Clock = std::chrono::steady_clock;

inline std::int64_t ns_since(Clock::time_point from) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - from).count();
}

// Runs argv[0] (a path) with its output thrown away and waits for it: the
// nanoseconds from start to exit, or -1 when it could not be started or
// failed.
inline std::int64_t run_ns(const std::vector<std::string>& argv, const std::string& dir = ".") {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  const Clock::time_point began = Clock::now();
  pid_t pid = 0;
  const int started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  const std::int64_t took = ns_since(began);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took : -1;
}

// Holds the calling thread, and the programs it starts meanwhile, to the
// CPU it runs on, and gives it back its CPUs at the end. A peer program
// that the kernel starts on another, idle CPU pays for waking that CPU and
// then its parent's, which is no part of the peer's work and varies with
// the machine's load; on one CPU the peer and our work of a round take
// turns under the same conditions.
class OnThisCpu {
 public:
  OnThisCpu() {
    held_ = sched_getaffinity(0, sizeof before_, &before_) == 0;
    const int cpu = sched_getcpu();
    if (!held_ || cpu < 0) {
      held_ = false;
      return;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    held_ = sched_setaffinity(0, sizeof one, &one) == 0;
  }
  ~OnThisCpu() {
    if (held_) sched_setaffinity(0, sizeof before_, &before_);
  }
  OnThisCpu(const OnThisCpu&) = delete;
  OnThisCpu& operator=(const OnThisCpu&) = delete;
  bool held() const { return held_; }

 private:
  cpu_set_t before_{};
  bool held_ = false;
};

// The value at fraction q (0 to 1) of the sorted values.
inline double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

inline double median_ms(std::vector<std::int64_t> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return static_cast<double>(v[v.size() / 2]) / 1e6;
}

}  // namespace bench_peer
