// A folder made read-only as a medium is (a CD image, a read-only share):
// a read-only bind mount of the folder over itself, in a mount namespace of
// the calling process's own, so nothing outside the process sees it. Only
// for a process of its own (a death test's child): the whole process moves
// to the new namespace. Needs the right to mount (root here and in CI).
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace testing_support {

inline bool mount_read_only(const std::filesystem::path& dir) {
  if (unshare(CLONE_NEWNS) != 0) return false;
  // Mounts made here must not travel back to the shared namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  if (mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
  return mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

// Can this process make such a mount? Tried in a child that ends at once.
inline bool can_mount_read_only() {
  const pid_t pid = fork();
  if (pid == 0) _exit(unshare(CLONE_NEWNS) == 0 &&
                              mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
                          ? 0
                          : 1);
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

}  // namespace testing_support
