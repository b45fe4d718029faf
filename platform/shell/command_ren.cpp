// REN / RENAME.
#include <cerrno>

#include "platform/shell/command_files.h"
#include "platform/shell/internal_commands.h"
#include "platform/dos/dos_files.h"

namespace platform {

// REN old new: new is a name in old's directory; with wildcards every file
// old matches is renamed, "?" and "*" in new keeping the old name's
// characters. A name taken already, or no file to rename, gives DOS's
// "Duplicate file name or file not found".
int run_ren(CommandCall& call) {
  if (!call.has_names(call.words.size(), 2, 2, "Invalid number of parameters")) return 1;
  const std::string& from = call.words[0];
  const std::string& to = call.words[1];
  if (to.find_first_of("\\/:") != std::string::npos) {
    call.message("Invalid parameter");
    return 1;
  }
  const PathParts parts = split_path(from);
  const std::vector<FoundFile> files = matching_files(call.dos, from);
  if (files.empty()) {
    call.message("Duplicate file name or file not found");
    return 1;
  }
  int result = 0;
  for (const FoundFile& f : files) {
    const std::string name = dos_names::has_wildcard(to) ? wildcard_target(f.name, to) : to;
    const int e =
        name.empty()
            ? ENOENT
            : call.dos.rename(join_path(parts.dir, f.name), join_path(parts.dir, name)).error;
    if (e != 0) {
      call.message(e == EROFS ? "Write protect error" : "Duplicate file name or file not found");
      result = 1;
    }
  }
  return result;
}

}  // namespace platform
