// LH / LOADHIGH.
#include "platform/shell/command_interpreter.h"
#include "platform/shell/internal_commands.h"

namespace platform {

// LH [/L:...] [/S] program args: there is no upper memory to load into, so
// the program runs as it would on a line of its own; the switches for
// memory regions are passed over.
int run_loadhigh(CommandCall& call) {
  std::string_view text = call.tail;
  for (;;) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    if (text.empty() || text.front() != '/') break;
    while (!text.empty() && text.front() != ' ' && text.front() != '\t') text.remove_prefix(1);
  }
  if (text.empty()) {
    call.message("Required parameter missing");
    return 1;
  }
  return call.shell.run_command_text(text, call.out, call.in, call.batch, call.counts);
}

}  // namespace platform
