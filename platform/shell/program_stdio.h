// The standard input and output of a program the interpreter runs, when a
// redirection named them. A host file gives the program its descriptor; a
// stream without one (a device such as NUL or PRN, a file on a drive the
// layer watches) gives it a temporary host file instead, filled from the
// stream before the program starts, or copied to it after the program has
// ended. Internal to platform/.
#pragma once

#include <cstdio>

#include "platform/shell/command_files.h"

namespace platform {

class CommandInput;
class CommandOutput;

class ProgramStreams {
 public:
  // Fails with the errno of a temporary file that could not be made.
  Result<void> prepare(CommandOutput& out, CommandInput& in);
  // Descriptors for the program's standard input and output; -1: its own.
  int input_fd() const { return input_fd_; }
  int output_fd() const { return output_fd_; }
  // After the program: what it wrote to a temporary file goes on to the
  // stream. False when that could not all be written.
  bool finish();

 private:
  int input_fd_ = -1;
  int output_fd_ = -1;
  FilePtr input_temp_;
  FilePtr output_temp_;
  std::FILE* output_stream_ = nullptr;
};

}  // namespace platform
