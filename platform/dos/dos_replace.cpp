// A copy's target written as a new file beside it and renamed over it when
// whole; the status and identity of a file as a copy needs them.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <string>

#include "platform/base/base.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_inside.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_stdio_files.h"

namespace platform {

namespace {

using Inside = DosFilesInside;

// The name of a copy in the making: it begins with a dot, so no DOS search,
// open or deletion ever sees it, and the process and a count keep two of
// them apart.
std::string temp_name_for(const std::string& target) {
  static std::atomic<unsigned> count{0};
  return ".~" + std::to_string(getpid()) + "-" + std::to_string(count++) + "-" +
         target.substr(0, 32);
}

// Files without a name (O_TMPFILE) get one through /proc/self/fd.
bool unnamed_files_work() {
  static const bool proc = access("/proc/self/fd", X_OK) == 0;
  return proc;
}

// Links an unnamed file into folder under name.
Result<void> link_unnamed(int fd, int folder, const std::string& name) {
  // Linking a descriptor itself needs a privilege most users lack (ENOENT
  // without it); once refused, the /proc name is used from then on.
  static std::atomic<bool> by_descriptor{true};
  if (by_descriptor.load(std::memory_order_relaxed)) {
    if (linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) return success();
    if (errno != ENOENT) return Result<void>::failure(errno);
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
    return Result<void>::failure(errno);
  by_descriptor.store(false, std::memory_order_relaxed);
  return success();
}

}  // namespace

ReplacementFile::~ReplacementFile() { discard(); }

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept { *this = std::move(other); }

ReplacementFile& ReplacementFile::operator=(ReplacementFile&& other) noexcept {
  if (this == &other) return *this;
  discard();
  file_ = std::exchange(other.file_, nullptr);
  fd_ = std::exchange(other.fd_, -1);
  folder_ = std::exchange(other.folder_, -1);
  temp_name_ = std::move(other.temp_name_);
  target_name_ = std::move(other.target_name_);
  temp_host_ = std::move(other.temp_host_);
  other.temp_host_.clear();
  other.temp_name_.clear();
  mode_ = other.mode_;
  times_ = other.times_;
  accessed_ = other.accessed_;
  modified_ = other.modified_;
  target_existed_ = other.target_existed_;
  unnamed_ = other.unnamed_;
  replaced_length_ = other.replaced_length_;
  cache_ = other.cache_;
  return *this;
}

void ReplacementFile::keep_times(std::timespec accessed, std::timespec modified) {
  times_ = true;
  accessed_ = accessed;
  modified_ = modified;
}

void ReplacementFile::discard() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  fd_ = -1;
  if (folder_ >= 0) {
    if (!temp_name_.empty()) unlinkat(folder_, temp_name_.c_str(), 0);
    ::close(folder_);
  }
  folder_ = -1;
  if (!temp_host_.empty()) unregister_cleanup_file(temp_host_);
  temp_host_.clear();
  temp_name_.clear();
}

// An unnamed file gets the target's name by a link of its descriptor (the
// /proc name, as no privilege is needed for it; the descriptor itself where
// the kernel lets this process link it so, which spares the look-up). A
// name taken meanwhile is replaced as rename(2) replaces it: the file is
// linked under a temporary name first.
Result<void> ReplacementFile::give_name() {
  auto linked = link_unnamed(fd_, folder_, target_name_);
  if (linked || linked.error != EEXIST) return linked;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_name_ = temp_name_for(target_name_);
    linked = link_unnamed(fd_, folder_, temp_name_);
    if (linked) {
      if (renameat(folder_, temp_name_.c_str(), folder_, target_name_.c_str()) != 0)
        return Result<void>::failure(errno);
      temp_name_.clear();
      return success();
    }
    if (linked.error != EEXIST) break;
  }
  temp_name_.clear();
  return linked;
}

Result<void> ReplacementFile::commit() {
  if (file_ == nullptr) return Result<void>::failure(EBADF);
  errno = 0;
  int error = 0;
  if (std::fflush(file_) != 0 || std::ferror(file_)) error = errno != 0 ? errno : ENOSPC;
  if (folder_ < 0) {
    // A device: written directly.
    if (std::fclose(std::exchange(file_, nullptr)) != 0 && error == 0)
      error = errno != 0 ? errno : EIO;
    return Result<void>::of_errno(error);
  }
  // A new file was made with its bits already; a replaced one gets the
  // target's.
  if (error == 0 && target_existed_ && fchmod(fd_, mode_) != 0) error = errno;
  if (error == 0 && times_) {
    const std::array<timespec, 2> times{accessed_, modified_};
    futimens(fd_, times.data());
  }
  // The bytes were written out above, before the file gets its name.
  if (error == 0 && unnamed_) error = give_name().error;
  if (error == 0) {
    errno = 0;
    if (std::fclose(std::exchange(file_, nullptr)) != 0) {
      error = errno != 0 ? errno : ENOSPC;
      // A new file named already: the name goes again.
      if (unnamed_) unlinkat(folder_, target_name_.c_str(), 0);
    }
    fd_ = -1;
  }
  // rename(2) replaces whatever entry holds the name now, a link put there
  // meanwhile too, and never writes through it.
  if (error == 0 && !unnamed_ &&
      renameat(folder_, temp_name_.c_str(), folder_, target_name_.c_str()) != 0)
    error = errno;
  if (error != 0) {
    discard();
    return Result<void>::failure(error);
  }
  temp_name_.clear();
  if (!target_existed_ && cache_ != nullptr) cache_->note_added(folder_, target_name_);
  discard();
  return success();
}

Result<ReplacementFile> DosFiles::open_replacement(std::string_view target,
                                                    std::uint32_t new_mode) const {
  using R = Result<ReplacementFile>;
  ReplacementFile made;
  if (is_device_name(target)) {
    errno = 0;
    made.file_ = open(target, "wb");
    if (made.file_ == nullptr) return R::failure(errno != 0 ? errno : EIO);
    return success(std::move(made));
  }
  auto located = Inside::locate(*this, target);
  if (!located) return R::failure(located.error);
  beneath::Place& place = located->place;
  if (place.is_root()) return R::failure(EISDIR);
  std::uint32_t mode = (new_mode & 0777) | 0200;
  if (place.exists) {
    const auto status = Inside::stat_place(place);
    if (!status) return R::failure(status.error);
    const struct stat& st = *status;
    if (S_ISDIR(st.st_mode)) return R::failure(EISDIR);
    if (!S_ISREG(st.st_mode)) return R::failure(EACCES);
    if ((st.st_mode & 0222) == 0) return R::failure(EACCES);
    mode = st.st_mode & 0777;
    made.replaced_length_ = static_cast<std::int64_t>(st.st_size);
  } else {
    if (dos_names::has_wildcard(place.name)) return R::failure(ENOENT);
    if (!place.name.empty() && place.name.front() == '.') return R::failure(EINVAL);
  }
  if (located->drive->read_only_medium) return R::failure(EROFS);

  made.folder_ = place.folder.release();
  made.target_name_ = place.name;
  made.target_existed_ = place.exists;
  made.cache_ = &Inside::cache(*this);
  UniqueFd fd;
  if (!place.exists && unnamed_files_work()) {
    // A new target: the bytes go to a file without a name in its folder,
    // which gets the target's name when whole; one entry is made and none
    // taken away, and a run that is killed leaves nothing behind.
    fd.reset(openat(made.folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    made.unnamed_ = static_cast<bool>(fd);
  }
  for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
    made.temp_name_ = temp_name_for(place.name);
    // A new file has the user's umask taken off its bits, as any new file
    // of the user's; an existing target's bits are set as they were.
    const mode_t create_mode = place.exists ? 0600 : mode;
    fd.reset(openat(made.folder_, made.temp_name_.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, create_mode));
    if (!fd && errno != EEXIST) {
      made.temp_name_.clear();
      return R::failure(errno);
    }
  }
  if (!fd) {
    made.temp_name_.clear();
    return R::failure(EEXIST);
  }
  // A new file keeps the bits it was made with: only a replaced target's
  // are set again at commit.
  made.mode_ = mode;
  if (!made.unnamed_) {
    made.temp_host_ = beneath::host_of(located->drive->host_root, place);
    made.temp_host_.resize(made.temp_host_.size() - place.name.size());
    made.temp_host_ += made.temp_name_;
    register_cleanup_file(made.temp_host_);
  }
  made.fd_ = fd.get();
  const auto& room = located->drive->write_room;
  made.file_ = room ? streams::limited(fd.release(), "wb", room) : fdopen(fd.get(), "wb");
  if (made.file_ == nullptr) return R::failure(errno != 0 ? errno : ENOMEM);
  if (!room) fd.release();
  return success(std::move(made));
}

Result<FileStatus> DosFiles::file_status(std::string_view dos_path) const {
  using R = Result<FileStatus>;
  if (is_device_name(dos_path)) {
    const auto folder = Inside::folder_of_name_exists(*this, dos_path);
    if (!folder) return R::failure(folder.error);
    FileStatus device;
    device.device = true;
    return success(device);
  }
  const auto located = Inside::locate(*this, dos_path);
  if (!located) return R::failure(located.error);
  if (!located->place.exists) return R::failure(ENOENT);
  const auto st = Inside::stat_place(located->place);
  if (!st) return R::failure(st.error);
  if (S_ISDIR(st->st_mode)) return R::failure(EISDIR);
  FileStatus status;
  status.length = static_cast<std::int64_t>(st->st_size);
  status.mode = st->st_mode & 0777;
  status.accessed = st->st_atim;
  status.modified = st->st_mtim;
  return success(status);
}

Result<FileId> DosFiles::file_id(std::string_view dos_path) const {
  using R = Result<FileId>;
  const auto located = Inside::locate(*this, dos_path);
  if (!located) return R::failure(located.error);
  if (!located->place.exists) return R::failure(ENOENT);
  const auto st = Inside::stat_place(located->place);
  if (!st) return R::failure(st.error);
  return success(
      FileId{static_cast<std::uint64_t>(st->st_dev), static_cast<std::uint64_t>(st->st_ino)});
}

}  // namespace platform
