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

namespace {

std::function<void(const std::string&)>& made_hook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

// The process id after prefix in a folder's name ("winlib-swap-4711-Ab3xYz"),
// or 0 when the name has none.
long pid_in_name(std::string_view name, std::string_view prefix) {
  std::string_view rest = name.substr(prefix.size());
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 10) return 0;
  long pid = 0;
  for (const char c : rest.substr(0, dash)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// The owner of a folder: the pid in its owner file, else in its name; 0
// when neither tells, below 0 when the owner file holds no process id.
long owner_of(const std::filesystem::path& folder, std::string_view prefix,
              const char* owner_file) {
  std::array<char, 32> owner{};
  UniqueFd fd(open((folder / owner_file).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd && read(fd.get(), owner.data(), owner.size() - 1) > 0) {
    const long pid = std::strtol(owner.data(), nullptr, 10);
    return pid > 0 ? pid : -1;
  }
  return pid_in_name(folder.filename().string(), prefix);
}

}  // namespace

std::string private_folder_pattern(const std::string& tmp, std::string_view prefix) {
  return tmp + "/" + std::string(prefix) + std::to_string(getpid()) + "-XXXXXX";
}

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
    const long pid = owner_of(it->path(), prefix, owner_file);
    if (pid == 0) continue;
    if (pid < 0 || (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) {
      std::error_code gone;
      fs::remove_all(it->path(), gone);
    }
  }
}

void private_folder_made(const std::string& host) {
  if (made_hook()) made_hook()(host);
}

void set_private_folder_made_hook(std::function<void(const std::string&)> hook) {
  made_hook() = std::move(hook);
}

}  // namespace platform
