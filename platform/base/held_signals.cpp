#include "platform/base/held_signals.h"

#include <poll.h>

#include <cerrno>
#include <ctime>

#include "platform/base/run_ending.h"

namespace platform {

HeldSignals::HeldSignals() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int sig : ending_signals()) sigaddset(&ending, sig);
  sigprocmask(SIG_BLOCK, &ending, &open_);
}

HeldSignals::~HeldSignals() { sigprocmask(SIG_SETMASK, &open_, nullptr); }

bool HeldSignals::sleep_on(int fd, int timeout_ms) const {
  pollfd watch{fd, POLLIN, 0};
  timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  const int n = ppoll(fd < 0 ? nullptr : &watch, fd < 0 ? 0 : 1,
                      timeout_ms < 0 ? nullptr : &limit, &open_);
  return !(n < 0 && errno == EINTR && pending_signal_number() != 0);
}

}  // namespace platform
