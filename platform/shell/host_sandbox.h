// Host programs of a disk run inside bubblewrap (bwrap), the sandbox of the
// Linux desktop's applications: the drive folders are bound where they are
// on the host (read-only where the medium is), the system's programs and
// libraries read-only, a private /tmp and HOME, no network, no other user
// namespace's view of processes, and a session of their own so that a
// program cannot type into the user's terminal (TIOCSTI) after it ends. The
// rest of the host is not there. Internal to platform/.
#pragma once

#include <string>
#include <vector>

#include "platform/shell/command_interpreter.h"

namespace platform {

struct SandboxFolder {
  std::string host;  // a drive's folder, bound at the same path
  bool read_only = false;
  bool may_be_missing = false;  // a file a setting names, bound where it is there
};

// The argument vector that runs command (the program's host path and its
// arguments) in the sandbox, in the host folder cwd; with filter_fd (from
// typing_filter) the program's system calls pass that filter.
std::vector<std::string> sandbox_command(const std::string& bwrap,
                                         const std::vector<SandboxFolder>& folders,
                                         const std::string& cwd,
                                         const std::vector<std::string>& command,
                                         int filter_fd = -1);

// A descriptor (close-on-exec: the child that starts bwrap keeps it) of a
// system-call filter for bwrap under which a program
// cannot push characters into a terminal's input (TIOCSTI): the terminal is
// passed through, and what it typed would reach the user's shell after the
// run. -1 where it cannot be made, or on a machine the filter is not written
// for (see typing_filter_needed).
int typing_filter();
bool typing_filter_needed();

// Why a "#!" script cannot be started: its interpreter is not there (a
// missing program shows as "Bad command or file name", which the sandbox
// would only print on standard error). Empty when it can be, or for ELF.
bool script_interpreter_missing(const std::string& host);

// Empty when bwrap runs here; otherwise why not ("bwrap is not installed",
// or what bwrap said, e.g. that it may not make a user namespace). Starts
// bwrap once with a program that does nothing.
std::string sandbox_unavailable(const std::string& bwrap);

}  // namespace platform
