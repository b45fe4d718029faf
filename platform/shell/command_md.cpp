// MD / MKDIR.
#include "platform/shell/internal_commands.h"
#include "platform/dos/dos_files.h"

namespace platform {

// MD path makes one directory; its parent must exist, and a directory or
// file of that name already there is a failure, as under DOS.
int run_md(CommandCall& call) {
  if (!call.has_names(call.words.size(), 1, 1)) return 1;
  if (!call.dos.make_directory(call.words.front())) {
    call.message("Unable to create directory");
    return 1;
  }
  return 0;
}

}  // namespace platform
