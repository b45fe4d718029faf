#include "platform/base/setting_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

Outcome<std::FILE*> open_setting_file(const std::string& path, SettingFileUse use) {
  const int mode_flags = use == SettingFileUse::append ? O_APPEND : O_TRUNC;
  // O_NONBLOCK: a FIFO opens (or fails with ENXIO) at once instead of
  // waiting for a reader; it is refused just after.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK |
                                          mode_flags, 0666);
  auto refuse = [](const char* reason) { return Outcome<std::FILE*>::failure(reason); };
  if (fd < 0) return refuse(errno == ENXIO ? "it is a pipe or socket" : std::strerror(errno));
  struct stat st {};
  const bool known = fstat(fd, &st) == 0;
  const bool kind_ok = known && (S_ISREG(st.st_mode) ||
                                 (use == SettingFileUse::append && S_ISCHR(st.st_mode)));
  if (!kind_ok) {
    ::close(fd);
    return refuse(known && S_ISFIFO(st.st_mode) ? "it is a pipe" : "it is not a regular file");
  }
  // Writes wait as any file's do from here on.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = fdopen(fd, use == SettingFileUse::append ? "ab" : "wb");
  if (f == nullptr) {
    const int err = errno;
    ::close(fd);
    return refuse(std::strerror(err));
  }
  return accepted(f);
}

}  // namespace platform
