#include "platform/shell/internal_commands.h"
#include "platform/console/console.h"

namespace platform {

// CLS: blanks the emulated screen, cursor to the top-left.
int run_cls(CommandCall& call) {
  call.console.clear_screen();
  return 0;
}

}  // namespace platform
