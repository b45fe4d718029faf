#include "platform/base/long_work.h"

#include <time.h>

#include <cstdint>

#include "platform/base/run_ending.h"

namespace platform {

namespace {

struct LongWork {
  std::function<bool()> hook;
  std::int64_t next_due_ms = 0;
  int interval_ms = long_work_interval_ms;
  bool break_noted = false;
};

LongWork& state() {
  static LongWork s;
  return s;
}

// The coarse clock is read without a system call and is exact to a few
// milliseconds, which is all a tick needs.
std::int64_t now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

}  // namespace

bool long_work_tick() {
  check_signals();
  LongWork& s = state();
  if (s.break_noted) return true;
  if (!s.hook) return false;
  const std::int64_t now = now_ms();
  if (now < s.next_due_ms) return false;
  s.next_due_ms = now + s.interval_ms;
  if (s.hook()) s.break_noted = true;
  // The hook may have read the keyboard, which is a wait point of its own.
  check_signals();
  return s.break_noted;
}

void set_long_work_hook(std::function<bool()> hook, int interval_ms) {
  LongWork& s = state();
  s.hook = std::move(hook);
  s.interval_ms = interval_ms;
  s.next_due_ms = 0;
}

void note_break() { state().break_noted = true; }

bool break_noted() { return state().break_noted; }

bool take_break() {
  LongWork& s = state();
  const bool noted = s.break_noted;
  s.break_noted = false;
  return noted;
}

}  // namespace platform
