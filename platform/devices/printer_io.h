// Helpers of the printer backends: a wait on a descriptor with a timeout
// below a millisecond, and a write that a vanished reader cannot end the
// process with. Internal to platform/.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "platform/base/base.h"

namespace platform {

enum class FdState { ready, waiting, failed };

// Waits up to timeout for fd to take a write (POLLOUT) or, with readable,
// for it to be readable. failed: the other end is gone or the descriptor broke.
FdState wait_on_fd(int fd, bool readable, Clock::Duration timeout);

// write() with SIGPIPE held back and taken away again: a reader that went
// away gives EPIPE instead of ending the program.
ssize_t write_quietly(int fd, const void* bytes, std::size_t count);

}  // namespace platform
