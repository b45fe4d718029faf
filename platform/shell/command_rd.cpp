// RD / RMDIR.
#include <cerrno>

#include "platform/shell/internal_commands.h"
#include "platform/dos/dos_files.h"

namespace platform {

// RD path removes an empty directory that is no drive's current directory.
int run_rd(CommandCall& call) {
  if (!call.has_names(call.words.size(), 1, 1)) return 1;
  if (const auto removed = call.dos.remove_directory(call.words.front()); !removed) {
    call.message(removed.error == EROFS ? "Write protect error"
                                        : "Invalid path, not directory,\r\nor directory not empty");
    return 1;
  }
  return 0;
}

}  // namespace platform
