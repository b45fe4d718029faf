// VER.
#include "platform/shell/internal_commands.h"

namespace platform {

// VER shows the DOS version between two empty lines, as DOS shows it.
int run_ver(CommandCall& call) {
  call.out.line("");
  call.out.line(dos_version_text);
  call.out.line("");
  return call.out.failed() ? 1 : 0;
}

}  // namespace platform
