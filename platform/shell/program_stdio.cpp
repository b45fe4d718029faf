#include "platform/shell/program_stdio.h"

#include <array>
#include <cerrno>

#include "platform/shell/internal_commands.h"

namespace platform {

namespace {

// A program's redirected input from a device is read ahead up to this many
// bytes (a keyboard could type for ever).
constexpr std::size_t device_input_max = 1 << 20;

// Copies from one stream to another; false on a write failure.
bool pump(std::FILE* from, std::FILE* to, std::size_t limit) {
  std::array<char, 4096> buffer{};
  std::size_t total = 0;
  while (total < limit) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), from);
    if (n > 0 && std::fwrite(buffer.data(), 1, n, to) != n) return false;
    total += n;
    if (n < buffer.size()) break;
  }
  return std::fflush(to) == 0;
}

}  // namespace

Result<void> ProgramStreams::prepare(CommandOutput& out, CommandInput& in) {
  using R = Result<void>;
  if (std::FILE* f = in.file()) {
    input_fd_ = fileno(f);
    if (input_fd_ < 0) {
      input_temp_.reset(std::tmpfile());
      if (!input_temp_) return R::failure(errno != 0 ? errno : EIO);
      if (!pump(f, input_temp_.get(), device_input_max)) return R::failure(EIO);
      std::rewind(input_temp_.get());
      input_fd_ = fileno(input_temp_.get());
    }
  }
  if (std::FILE* f = out.file()) {
    // What was written to it before goes ahead of the program's own output.
    std::fflush(f);
    output_fd_ = fileno(f);
    if (output_fd_ < 0) {
      output_temp_.reset(std::tmpfile());
      if (!output_temp_) return R::failure(errno != 0 ? errno : EIO);
      output_fd_ = fileno(output_temp_.get());
      output_stream_ = f;
    }
  }
  return success();
}

bool ProgramStreams::finish() {
  if (!output_temp_) return true;
  std::rewind(output_temp_.get());
  return pump(output_temp_.get(), output_stream_, static_cast<std::size_t>(-1));
}

}  // namespace platform
