// The lock of a folder's swap files: which run made the swap-named files of
// a folder, so that a run never takes over files it did not make (another
// run's at the same time, or a user's own files of those names).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/dos/dos_files.h"

namespace platform {

namespace {

// A dot name: no DOS name reaches it, so no DOS program sees or deletes it.
constexpr const char* lock_name = ".winlib-swap.lock";
// Set by the holder for the programs it starts: the holder's process id,
// as its lock file holds it.
constexpr const char* holder_variable = "WINLIB_SWAP_LOCK";

std::string contents(int fd) {
  char buffer[32];
  const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

Result<DosFiles::SwapLock> DosFiles::lock_swap_folder(std::string_view dos_path) {
  using R = Result<SwapLock>;
  release_swap_lock();
  const auto place = own_place(dos_path);
  if (!place) return R::failure(place.error);
  if (place->drive->read_only_medium) return R::failure(EROFS);
  if (place->drive->new_entries_denied) return R::failure(EACCES);
  // The host name of the folder, for the removal at an ending signal.
  const std::string folder_dos(dos_path.substr(0, dos_path.find_last_of("\\/") + 1));
  const auto folder_host = host_path(folder_dos);
  if (!folder_host) return R::failure(folder_host.error);
  std::string host = *folder_host;
  if (host.empty() || host.back() != '/') host += '/';
  host += lock_name;
  const int at = place->folder.get();
  constexpr int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  // A few rounds: a lock file removed by its owner between the open and the
  // lock here is the folder's no longer.
  for (int round = 0; round < 8; ++round) {
    bool made = false;
    UniqueFd fd(::openat(at, lock_name, flags));
    if (!fd && errno == ENOENT) {
      fd.reset(::openat(at, lock_name, flags | O_CREAT | O_EXCL, 0600));
      if (!fd && errno == EEXIST) continue;
      made = static_cast<bool>(fd);
    }
    if (!fd) return R::failure(errno == ELOOP ? EACCES : errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return R::failure(errno);
    if (!S_ISREG(st.st_mode)) return R::failure(EACCES);
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) return R::failure(errno);
      const char* held = std::getenv(holder_variable);
      const std::string owner = contents(fd.get());
      if (held != nullptr && !owner.empty() && owner == held) return success(SwapLock::shared);
      return success(SwapLock::in_use);
    }
    struct stat named {};
    if (::fstatat(at, lock_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(st, named))
      continue;
    // Written, then cut to its length: cut to nothing first, the file
    // system would write it out at the close and the run's last close
    // would wait for the disk.
    const std::string owner = std::to_string(::getpid());
    if (::pwrite(fd.get(), owner.data(), owner.size(), 0) != static_cast<ssize_t>(owner.size()) ||
        ::ftruncate(fd.get(), static_cast<off_t>(owner.size())) != 0) {
      const int err = errno;
      if (made) ::unlinkat(at, lock_name, 0);
      return R::failure(err);
    }
    ::setenv(holder_variable, owner.c_str(), 1);
    swap_lock_fd_ = std::move(fd);
    swap_lock_host_ = host;
    swap_lock_owner_ = ::getpid();
    register_cleanup_file(host);
    return success(made ? SwapLock::taken : SwapLock::left_behind);
  }
  return R::failure(EAGAIN);
}

void DosFiles::release_swap_lock() {
  if (!swap_lock_host_.empty()) {
    unregister_cleanup_file(swap_lock_host_);
    // Only by its owner: a forked child that drops its copy leaves the
    // lock file, and the lock, to the parent.
    if (swap_lock_owner_ == ::getpid()) {
      // Removed while still held: a run that waits on it sees it gone.
      ::unlink(swap_lock_host_.c_str());
      const char* held = std::getenv(holder_variable);
      if (held != nullptr && std::to_string(::getpid()) == held) ::unsetenv(holder_variable);
    }
    swap_lock_host_.clear();
  }
  swap_lock_fd_.reset();
}

}  // namespace platform
