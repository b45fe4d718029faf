// PAUSE.
#include "platform/shell/command_interpreter.h"
#include "platform/shell/internal_commands.h"

namespace platform {

// PAUSE waits for a key (or a character of the redirected input); at the
// end of the input it goes on at once. An answer file answers it instead of
// the keyboard (see CommandInterpreter::pause_answer).
int run_pause(CommandCall& call) {
  call.out.write("Press any key to continue . . .");
  const bool answered =
      call.in.keyboard() != nullptr && call.shell.pause_answer && call.shell.pause_answer();
  if (!answered) call.in.read_char();
  call.out.write("\r\n");
  return call.out.failed() ? 1 : 0;
}

}  // namespace platform
