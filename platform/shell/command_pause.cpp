// PAUSE.
#include "platform/shell/command_internal.h"

namespace platform {

// PAUSE waits for a key (or a character of the redirected input); at the
// end of the input it goes on at once.
int run_pause(CommandCall& call) {
  call.out.write("Press any key to continue . . .");
  call.in.read_char();
  call.out.write("\r\n");
  return call.out.failed() ? 1 : 0;
}

}  // namespace platform
