// TRUENAME.
#include "platform/dos/dos_files.h"
#include "platform/shell/internal_commands.h"

namespace platform {

// TRUENAME [path]: the full DOS form of a path ("C:\DEMO\X.TXT"), of the
// current directory without one.
int run_truename(CommandCall& call) {
  if (!call.has_names(call.words.size(), 0, 1)) return 1;
  const Result<std::string> full =
      call.words.empty() ? call.dos.current_directory() : call.dos.full_path(call.words.front());
  if (!full) {
    call.message(full.error == ENXIO ? "Invalid drive" : "Path not found");
    return 1;
  }
  call.out.line(*full);
  return call.out.failed() ? 1 : 0;
}

}  // namespace platform
