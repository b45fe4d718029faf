// A wait on one descriptor and a write that cannot raise SIGPIPE.
#include "platform/printer_io.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace platform
