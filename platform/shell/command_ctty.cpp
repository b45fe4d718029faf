// CTTY.
#include "platform/dos/dos_files.h"
#include "platform/shell/command_interpreter.h"
#include "platform/shell/internal_commands.h"

namespace platform {

// CTTY NUL sends the console's output, messages and keyboard to NUL (an
// installer's way of hiding what its commands print); CTTY CON brings them
// back. Other devices are not there to take the console.
int run_ctty(CommandCall& call) {
  if (!call.has_names(call.words.size(), 1, 1)) return 1;
  std::string device = dos_names::upper(call.words.front());
  if (!device.empty() && device.back() == ':') device.pop_back();
  if (device == "NUL") {
    call.shell.set_console_nul(true);
  } else if (device == "CON") {
    call.shell.set_console_nul(false);
  } else {
    call.message("Invalid device");
    return 1;
  }
  return 0;
}

}  // namespace platform
