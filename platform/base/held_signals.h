// The signals that end the program (run_ending.h) held back around a
// blocking wait, and let in only while it sleeps. A signal that
// comes between the last look at the pending signal and the start of the
// wait stays pending instead, and wakes the wait at once: no window in
// which it could be missed and leave the program asleep. Internal to
// platform/.
#pragma once

#include <signal.h>

namespace platform {

class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

  // Sleeps until fd is readable (or hung up), the timeout (ms, -1 for none)
  // passes or a signal comes in; false only for an ending signal. fd -1:
  // no descriptor, only the timeout and the signals.
  bool sleep_on(int fd, int timeout_ms) const;

 private:
  sigset_t open_{};
};

}  // namespace platform
