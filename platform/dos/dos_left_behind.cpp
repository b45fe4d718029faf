// The removal of private folders left behind by runs that are gone.
#include "platform/dos/dos_left_behind.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/base/base.h"

namespace platform {

void remove_left_behind(const std::string& tmp, std::string_view prefix,
                        const char* owner_file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (fs::directory_iterator it(tmp, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    struct stat st {};
    if (lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 0777) != 0700)
      continue;
    std::array<char, 32> owner{};
    UniqueFd fd(open((it->path() / owner_file).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd || read(fd.get(), owner.data(), owner.size() - 1) <= 0) continue;
    const long pid = std::strtol(owner.data(), nullptr, 10);
    if (pid <= 0 || (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) {
      std::error_code gone;
      fs::remove_all(it->path(), gone);
    }
  }
}

}  // namespace platform
