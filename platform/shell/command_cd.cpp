// CD / CHDIR.
#include "platform/shell/command_files.h"
#include "platform/shell/internal_commands.h"
#include "platform/dos/dos_files.h"

namespace platform {

// CD alone shows the current directory, "CD X:" that of drive X; CD path
// makes path the current directory of its drive (the current drive stays).
int run_cd(CommandCall& call) {
  if (call.words.size() > 1) {
    call.message("Too many parameters");
    return 1;
  }
  const std::string arg = call.words.empty() ? std::string() : call.words.front();
  if (arg.empty() || (arg.size() == 2 && arg[1] == ':')) {
    int drive = 0;
    if (!arg.empty()) drive = dos_names::drive_of_letter(arg[0]) + 1;
    if (drive < 0 || drive > drive_count_max) drive = -1;
    const std::string dir = drive < 0 ? std::string() : call.dos.current_directory(drive).value;
    if (dir.empty()) {
      call.message("Invalid drive");
      return 1;
    }
    call.out.line(dir);
    return call.out.failed() ? 1 : 0;
  }
  if (!call.dos.change_directory(arg)) {
    call.message("Invalid directory");
    return 1;
  }
  return 0;
}

}  // namespace platform
