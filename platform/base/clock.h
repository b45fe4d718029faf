// Time for the devices: the waits of the speaker and of a busy printer.
// Programs get the system clock; tests put in a manual one whose waits
// advance a counter at once, so that a whole tune "plays" in no time.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

class Clock {
 public:
  using Duration = std::chrono::microseconds;
  virtual ~Clock() = default;
  // Monotonic time since some start.
  virtual Duration now() = 0;
  // Sleeps about d; may return early when a signal comes in, so callers
  // that need the whole wait loop on now().
  virtual void sleep(Duration d) = 0;
  // Sleeps the whole d, signals or not.
  void wait(Duration d);
};

// The host's monotonic clock and real sleeps.
class SystemClock : public Clock {
 public:
  Duration now() override;
  void sleep(Duration d) override;
};

// Time that passes only when somebody sleeps: sleep(d) adds d and returns.
class ManualClock : public Clock {
 public:
  Duration now() override { return now_; }
  void sleep(Duration d) override {
    if (d > Duration::zero()) now_ += d;
  }
  // Total time slept so far.
  Duration slept() const { return now_; }

 private:
  Duration now_{0};
};

}  // namespace platform
