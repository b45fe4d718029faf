// A private folder of the user's for swap files that cannot go where the
// placement rule puts them (a read-only medium).
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_left_behind.h"

namespace platform {

Result<std::string> DosFiles::private_folder() {
  using R = Result<std::string>;
  const auto dos_form = [](int drive) {
    return std::string(1, static_cast<char>('A' + drive)) + ":";
  };
  if (private_folder_drive_ >= 0 && is_mapped(private_folder_drive_))
    return success(dos_form(private_folder_drive_));
  int drive = -1;
  for (int d = drive_count_max - 1; d >= 0 && drive < 0; --d)
    if (!is_mapped(d)) drive = d;
  if (drive < 0) return R::failure(ENOSPC);
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = (tmp != nullptr && *tmp == '/' ? std::string(tmp) : std::string("/tmp"));
  while (pattern.size() > 1 && pattern.back() == '/') pattern.pop_back();
  // Those of runs ended by SIGKILL go first.
  remove_left_behind(pattern, "winlib-swap-", ".winlib-swap.lock");
  pattern = private_folder_pattern(pattern, "winlib-swap-");
  // mkdtemp makes the folder with mode 0700: no one else can look in. Its
  // name holds our process id until the lock file inside holds it too.
  if (mkdtemp(pattern.data()) == nullptr) return R::failure(errno);
  private_folder_made(pattern);
  private_folder_host_ = pattern;
  private_folder_drive_ = drive;
  map_drive(drive, pattern);
  return success(dos_form(drive));
}

}  // namespace platform
