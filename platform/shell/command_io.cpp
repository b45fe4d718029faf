// A command's output and input: the console and keyboard, or the files that
// a redirection named.
#include <cerrno>

#include "platform/shell/internal_commands.h"
#include "platform/console/console.h"

namespace platform {

void CommandOutput::write(std::string_view text) {
  if (file_ == nullptr) {
    if (console_ != nullptr && !(muted_ != nullptr && *muted_)) console_->write_text(text);
    return;
  }
  if (failed_ || text.empty()) return;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) failed_ = true;
}

int CommandInput::read_char() {
  if (file_ != nullptr) {
    const int c = std::fgetc(file_);
    return c == EOF ? -1 : c;
  }
  if (keyboard() == nullptr) return -1;
  // PAUSE and DEL's question read the console as DOS does, where Ctrl+C
  // ends the run.
  const std::uint16_t code = keyboard_->read_key();
  keyboard_->end_run_at_ctrl_c(code);
  return code & 0xFF;
}

}  // namespace platform
