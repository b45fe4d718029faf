// A wait on one descriptor, a write that cannot raise SIGPIPE, and the
// paced polls of a busy device.
#include "platform/devices/printer_io.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/devices/printer.h"

namespace platform {

FdState wait_on_fd(int fd, bool readable, Clock::Duration timeout) {
  pollfd p{fd, static_cast<short>(readable ? POLLIN : POLLOUT), 0};
  timespec ts{};
  if (timeout > Clock::Duration::zero()) {
    ts.tv_sec = static_cast<time_t>(timeout.count() / 1'000'000);
    ts.tv_nsec = static_cast<long>(timeout.count() % 1'000'000) * 1000;
  }
  const int n = ppoll(&p, 1, &ts, nullptr);
  if (n < 0) return errno == EINTR ? FdState::waiting : FdState::failed;
  if (n == 0) return FdState::waiting;
  if ((p.revents & POLLNVAL) != 0) return FdState::failed;
  // A pidfd or a pipe's read end reports its end as readable or hung up.
  if (readable && (p.revents & (POLLIN | POLLHUP)) != 0) return FdState::ready;
  if ((p.revents & (POLLERR | POLLHUP)) != 0) return FdState::failed;
  return (p.revents & POLLOUT) != 0 ? FdState::ready : FdState::waiting;
}

ssize_t write_quietly(int fd, const void* bytes, std::size_t count) {
  sigset_t pipe_signal;
  sigset_t old;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &old);
  const ssize_t n = ::write(fd, bytes, count);
  const int error = errno;
  if (n < 0 && error == EPIPE && sigismember(&old, SIGPIPE) == 0) {
    const timespec none{};
    sigtimedwait(&pipe_signal, nullptr, &none);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = error;
  return n;
}

PacedPolls::PacedPolls(BusyPacing pacing) : pacing_(pacing) {
  if (pacing_.polls_per_look == 0) pacing_.polls_per_look = 1;
}

bool PacedPolls::may_look() {
  if (polls_ % pacing_.polls_per_look == 0) return true;
  ++polls_;
  return false;
}

Clock::Duration PacedPolls::look_wait() const {
  return polls_ == 0 ? Clock::Duration::zero() : pacing_.look_wait;
}

PacedPolls::Answer PacedPolls::status(int fd) {
  if (!may_look()) return Answer::busy;
  switch (wait_on_fd(fd, false, look_wait())) {
    case FdState::ready:
      reset();
      return Answer::ready;
    case FdState::waiting:
      busy();
      return Answer::busy;
    case FdState::failed:
      break;
  }
  reset();
  return Answer::failed;
}

PacedPolls::Answer PacedPolls::print(int fd, std::uint8_t byte) {
  if (!may_look()) return Answer::busy;
  if (polls_ != 0) wait_on_fd(fd, false, pacing_.look_wait);
  const ssize_t n = write_quietly(fd, &byte, 1);
  if (n == 1) {
    reset();
    return Answer::ready;
  }
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
    busy();
    return Answer::busy;
  }
  reset();
  return Answer::failed;
}

}  // namespace platform
