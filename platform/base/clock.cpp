// The system clock: CLOCK_MONOTONIC and nanosleep.
#include "platform/base/clock.h"

#include <time.h>

namespace platform {

void Clock::wait(Duration d) {
  const Duration end = now() + d;
  for (Duration t = now(); t < end; t = now()) sleep(end - t);
}

Clock::Duration SystemClock::now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::chrono::seconds(ts.tv_sec) +
         std::chrono::duration_cast<Duration>(std::chrono::nanoseconds(ts.tv_nsec));
}

void SystemClock::sleep(Duration d) {
  if (d <= Duration::zero()) return;
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(d.count() / 1'000'000);
  ts.tv_nsec = static_cast<long>(d.count() % 1'000'000) * 1000;
  // EINTR ends the sleep early on purpose: the caller's wait point then
  // looks at the signal that came in.
  nanosleep(&ts, nullptr);
}

}  // namespace platform
