// Files and directories by DOS path: open, create, delete, rename, make and
// remove directory, existence and length. Every one of them acts on the
// place beneath the drive's root that the path resolves to, through the
// folder's descriptor and never through a link (see dos_beneath.h).
// A host file without any write permission bit is a read-only file: it is
// refused for writing and for deletion with EACCES, for root too, as DOS
// refuses it. On a read-only medium the writes fail with EROFS.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_inside.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_stdio_files.h"

namespace platform {

namespace {

using Inside = DosFilesInside;
using beneath::LastLink;

bool is_read_only(const struct stat& st) { return (st.st_mode & 0222) == 0; }

// The open(2) flags of a stdio mode; -1 for a mode stdio does not have.
int flags_of(const char* mode) {
  if (mode == nullptr) return -1;
  const bool plus = std::strchr(mode, '+') != nullptr;
  switch (mode[0]) {
    case 'r':
      return plus ? O_RDWR : O_RDONLY;
    case 'w':
      return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a':
      return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default:
      return -1;
  }
}

bool writes(int flags) { return (flags & O_ACCMODE) != O_RDONLY; }

std::FILE* fail(int err) {
  errno = err;
  return nullptr;
}

// The stdio file of an open descriptor; the descriptor is closed when that
// fails.
std::FILE* file_of(UniqueFd fd, const char* mode) {
  std::FILE* f = fdopen(fd.get(), mode);
  if (f == nullptr) return nullptr;
  fd.release();
  return f;
}

// What a DOS file may be on the host: a folder is EISDIR, and a pipe,
// socket or device node (never a file to DOS; the search shows them as
// system entries) is refused, so that a read of one can never wait.
Result<void> check_kind(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return Result<void>::failure(EISDIR);
  if (!S_ISREG(st.st_mode)) return Result<void>::failure(EACCES);
  return success();
}

// An open descriptor is refused when it is no file, or a read-only file
// opened for writing. st gets the status looked at.
Result<void> check_opened(int fd, int flags, struct stat& st) {
  if (fstat(fd, &st) != 0) return Result<void>::failure(errno);
  if (auto kind = check_kind(st); !kind) return kind;
  if (writes(flags) && is_read_only(st)) return Result<void>::failure(EACCES);
  return success();
}

// Why DOS could not make an entry of this name, if it could not: a wildcard
// in it (ENOENT), or nothing before its dot (EINVAL: ".CFG" would be a
// hidden file on the host, which DOS listings, DEL *.* and RD then never see).
Result<void> check_new_name(const std::string& name) {
  if (dos_names::has_wildcard(name)) return Result<void>::failure(ENOENT);
  if (!name.empty() && name.front() == '.') return Result<void>::failure(EINVAL);
  return success();
}

// Opens never wait: a pipe put in a file's place gives no reader or writer
// to wait for (O_NONBLOCK changes nothing for a regular file).
constexpr int open_flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

}  // namespace

std::FILE* DosFiles::open(std::string_view dos_path, const char* mode) const {
  return open_file(dos_path, mode, false, nullptr);
}

std::FILE* DosFiles::open_with_status(std::string_view dos_path,
                                      std::optional<FileStatus>& status) const {
  status.reset();
  return open_file(dos_path, "rb", false, &status);
}

Result<DosFiles::OwnPlace> DosFiles::own_place(std::string_view dos_path) const {
  using R = Result<OwnPlace>;
  auto parsed = parse(dos_path);
  if (!parsed) return R::failure(parsed.error);
  if (parsed->components.empty()) return R::failure(EISDIR);
  OwnPlace own;
  own.name = dos_names::host_name_of(parsed->components.back());
  parsed->components.pop_back();
  auto folder = Inside::locate(*this, std::move(*parsed));
  if (!folder) return R::failure(folder.error);
  if (!folder->place.exists) return R::failure(ENOENT);
  own.drive = folder->drive;
  if (folder->place.is_root()) {
    own.folder = std::move(folder->place.folder);
  } else {
    own.folder.reset(openat(folder->place.folder.get(), folder->place.name.c_str(),
                            O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!own.folder) return R::failure(errno == ELOOP ? EACCES : errno);
  }
  return success(std::move(own));
}

std::FILE* DosFiles::open_own_file(std::string_view dos_path, const char* mode) const {
  return open_file(dos_path, mode, true, nullptr);
}

std::FILE* DosFiles::open_file(std::string_view dos_path, const char* mode, bool own_file,
                               std::optional<FileStatus>* status) const {
  const int flags = flags_of(mode);
  if (flags < 0) return fail(EINVAL);
  if (is_device_name(dos_path)) return Inside::open_device(*this, dos_path, mode);
  auto parsed = parse(dos_path);
  if (!parsed) return fail(parsed.error);
  const auto drive = Inside::drive(*this, parsed->drive);
  if (!drive) return fail(drive.error);
  const bool update = (flags & O_ACCMODE) == O_RDWR && (flags & O_CREAT) == 0;
  const bool medium_read_only = (*drive)->read_only_medium;

  // An update on a read-only medium reads: the kernel's EROFS (or the test's
  // read-only drive) turns it into a read-only open whose writes fail.
  const auto& room = (*drive)->write_room;
  auto opened = [&](UniqueFd fd, bool read_only) -> std::FILE* {
    struct stat st {};
    if (auto ok = check_opened(fd.get(), read_only ? O_RDWR : flags, st); !ok)
      return fail(ok.error);
    if (status != nullptr && S_ISREG(st.st_mode))
      *status = FileStatus{static_cast<std::int64_t>(st.st_size), st.st_mode & 0777u, st.st_atim,
                           st.st_mtim, false};
    if (const auto& fault = (*drive)->read_fault; fault && !writes(flags))
      return streams::failing_reads(fd.release(), mode, fault->after, fault->error);
    if ((*drive)->in_drive)
      return streams::on_disk_of_set(fd.release(), mode, (*drive)->in_drive, (*drive)->disk,
                                     read_only);
    if (read_only) return streams::read_only_medium(fd.release(), mode);
    if (room && writes(flags)) return streams::limited(fd.release(), mode, room);
    return file_of(std::move(fd), mode);
  };

  if (own_file) {
    auto own = own_place(dos_path);
    if (!own) return fail(own.error);
    bool read_only_open = update && medium_read_only;
    if ((flags & (O_CREAT | O_TRUNC | O_APPEND)) != 0) return fail(EINVAL);  // "rb", "r+b"
    UniqueFd fd(openat(own->folder.get(), own->name.c_str(),
                       (read_only_open ? O_RDONLY : flags) | open_flags));
    if (!fd) return fail(errno == ELOOP ? EACCES : errno);
    return opened(std::move(fd), read_only_open);
  }

  // The quick way: every name as written, nothing to create or truncate
  // before the read-only attribute has been looked at.
  if ((flags & (O_CREAT | O_TRUNC)) == 0) {
    const beneath::Root root = Inside::root_of(**drive);
    bool read_only_open = update && medium_read_only;
    auto fd = beneath::open_exact(root, parsed->components,
                                  (read_only_open ? O_RDONLY : flags) | O_NONBLOCK);
    if (!fd && fd.error == EROFS && update) {
      fd = beneath::open_exact(root, parsed->components, O_RDONLY | O_NONBLOCK);
      read_only_open = true;
    }
    if (fd) return opened(std::move(*fd), read_only_open);
  }

  const auto located = Inside::locate(*this, std::move(*parsed));
  if (!located) return fail(located.error);
  const beneath::Place& place = located->place;
  if (place.is_root()) return fail(EISDIR);
  const int at = place.folder.get();
  const char* name = place.name.c_str();
  if (place.exists) {
    struct stat st {};
    if (fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return fail(errno);
    if (auto ok = check_kind(st); !ok) return fail(ok.error);
    if (writes(flags) && is_read_only(st)) return fail(EACCES);
    if (medium_read_only && writes(flags) && !update) return fail(EROFS);
    bool read_only_open = update && medium_read_only;
    const int first = read_only_open ? O_RDONLY : (flags & ~O_CREAT);
    UniqueFd fd(openat(at, name, first | open_flags));
    if (!fd && errno == EROFS && update) {
      fd.reset(openat(at, name, O_RDONLY | open_flags));
      read_only_open = true;
    }
    if (!fd) return fail(errno);
    return opened(std::move(fd), read_only_open);
  }
  if ((flags & O_CREAT) == 0) return fail(ENOENT);
  if (auto ok = check_new_name(place.name); !ok) return fail(ok.error);
  if (medium_read_only) return fail(EROFS);
  UniqueFd fd(openat(at, name, flags | open_flags, 0666));
  if (!fd) return fail(errno);
  Inside::cache(*this).note_added(at, place.name);
  if ((*drive)->in_drive)
    return streams::on_disk_of_set(fd.release(), mode, (*drive)->in_drive, (*drive)->disk, false);
  if (room) return streams::limited(fd.release(), mode, room);
  return file_of(std::move(fd), mode);
}

Result<void> DosFiles::create(std::string_view dos_path, CreateAs as) const {
  if (is_device_name(dos_path)) return Inside::folder_of_name_exists(*this, dos_path);
  auto parsed = parse(dos_path);
  if (!parsed) return Result<void>::failure(parsed.error);
  if (parsed->components.empty()) return Result<void>::failure(EISDIR);  // the root
  beneath::Place own;
  const Drive* drive = nullptr;
  if (as != CreateAs::dos) {
    // The folder as DOS finds it; the name exactly as written.
    std::string name = dos_names::host_name_of(parsed->components.back());
    parsed->components.pop_back();
    auto folder = Inside::locate(*this, std::move(*parsed));
    if (!folder) return Result<void>::failure(folder.error);
    if (!folder->place.exists) return Result<void>::failure(ENOENT);
    drive = folder->drive;
    own.real = folder->place.real;
    if (!folder->place.is_root()) own.real.push_back(folder->place.name);
    if (folder->place.is_root()) {
      own.folder = std::move(folder->place.folder);
    } else {
      own.folder.reset(openat(folder->place.folder.get(), folder->place.name.c_str(),
                              O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!own.folder) return Result<void>::failure(errno == ELOOP ? EACCES : errno);
    }
    struct stat st {};
    own.exists = fstatat(own.folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!own.exists && errno != ENOENT) return Result<void>::failure(errno);
    own.name = std::move(name);
  } else {
    auto located = Inside::locate(*this, std::move(*parsed));
    if (!located) return Result<void>::failure(located.error);
    drive = located->drive;
    own = std::move(located->place);
  }
  const beneath::Place& place = own;
  const int at = place.folder.get();
  const char* name = place.name.c_str();
  int flags = O_WRONLY | O_TRUNC | open_flags;
  if (place.exists) {
    struct stat st {};
    if (fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Result<void>::failure(errno);
    if (as == CreateAs::new_own_file) return Result<void>::failure(EEXIST);  // not made by this run
    if (S_ISLNK(st.st_mode)) return Result<void>::failure(EACCES);  // only an own file's name
    if (auto kind = check_kind(st); !kind) return kind;
    if (is_read_only(st)) return Result<void>::failure(EACCES);
  } else {
    if (auto named = check_new_name(place.name); !named) return named;
    if (drive->new_entries_denied) return Result<void>::failure(EACCES);
    flags |= O_CREAT;
  }
  if (drive->read_only_medium) return Result<void>::failure(EROFS);
  UniqueFd fd(openat(at, name, flags, 0666));
  if (!fd) return Result<void>::failure(errno);
  if (!place.exists) Inside::cache(*this).note_added(at, place.name);
  return success();
}

Result<void> DosFiles::remove(std::string_view dos_path) const {
  if (is_device_name(dos_path)) return Result<void>::failure(EACCES);
  const auto located = Inside::locate(*this, dos_path, LastLink::keep);
  if (!located) return Result<void>::failure(located.error);
  const beneath::Place& place = located->place;
  if (place.is_root()) return Result<void>::failure(EISDIR);
  if (!place.exists) return Result<void>::failure(ENOENT);
  const auto status = Inside::stat_place(place);
  if (!status) return Result<void>::failure(status.error);
  const struct stat& st = *status;
  if (S_ISDIR(st.st_mode)) return Result<void>::failure(EISDIR);
  if (!S_ISLNK(st.st_mode) && is_read_only(st)) return Result<void>::failure(EACCES);
  if (located->drive->read_only_medium) return Result<void>::failure(EROFS);
  if (unlinkat(place.folder.get(), place.name.c_str(), 0) != 0) return Result<void>::failure(errno);
  Inside::cache(*this).note_removed(place.folder.get(), place.name);
  return success();
}

Result<void> DosFiles::rename(std::string_view from, std::string_view to) const {
  if (is_device_name(from) || is_device_name(to)) return Result<void>::failure(EACCES);
  const auto p_from = parse(from);
  if (!p_from) return Result<void>::failure(p_from.error);
  const auto p_to = parse(to);
  if (!p_to) return Result<void>::failure(p_to.error);
  if (p_from->drive != p_to->drive) return Result<void>::failure(EXDEV);
  if (p_from->components.empty() || p_to->components.empty())
    return Result<void>::failure(EACCES);  // a root
  const std::string new_name = dos_names::host_name_of(p_to->components.back());
  if (auto named = check_new_name(new_name); !named) return named;

  const auto source = Inside::locate(*this, *p_from, LastLink::keep);
  if (!source) return Result<void>::failure(source.error);
  if (!source->place.exists) return Result<void>::failure(ENOENT);
  const auto st_from = Inside::stat_place(source->place);
  if (!st_from) return Result<void>::failure(st_from.error);

  // The target's folder is found without regard to case; its name is the
  // name as written. An existing target is refused unless it is the source
  // itself under another case ("REN readme.txt README.TXT" respells it).
  const auto target = Inside::locate(*this, *p_to, LastLink::keep);
  if (!target) return Result<void>::failure(target.error);
  if (target->place.exists) {
    const auto st_to = Inside::stat_place(target->place);
    if (!st_to) return Result<void>::failure(st_to.error);
    if (st_to->st_dev != st_from->st_dev || st_to->st_ino != st_from->st_ino)
      return Result<void>::failure(EEXIST);
  }
  const int from_at = source->place.folder.get();
  const int to_at = target->place.folder.get();
  if (source->place.real == target->place.real && source->place.name == new_name) return success();
  if (source->drive->read_only_medium) return Result<void>::failure(EROFS);
  // NOREPLACE: a file that another program makes under the new name in the
  // meantime is not overwritten.
  if (renameat2(from_at, source->place.name.c_str(), to_at, new_name.c_str(), RENAME_NOREPLACE) !=
      0) {
    if (errno != EINVAL) return Result<void>::failure(errno);
    if (renameat(from_at, source->place.name.c_str(), to_at, new_name.c_str()) != 0)
      return Result<void>::failure(errno);
  }
  Inside::cache(*this).note_removed(from_at, source->place.name);
  Inside::cache(*this).note_added(to_at, new_name);
  return success();
}

Result<void> DosFiles::make_directory(std::string_view dos_path) const {
  if (is_device_name(dos_path)) return Result<void>::failure(EACCES);
  const auto located = Inside::locate(*this, dos_path, LastLink::keep);
  if (!located) return Result<void>::failure(located.error);
  const beneath::Place& place = located->place;
  if (place.is_root() || place.exists) return Result<void>::failure(EEXIST);
  if (auto named = check_new_name(place.name); !named) return named;
  if (located->drive->read_only_medium) return Result<void>::failure(EROFS);
  if (mkdirat(place.folder.get(), place.name.c_str(), 0777) != 0)
    return Result<void>::failure(errno);
  Inside::cache(*this).note_added(place.folder.get(), place.name);
  return success();
}

Result<void> DosFiles::remove_directory(std::string_view dos_path) const {
  const auto located = Inside::locate(*this, dos_path, LastLink::keep);
  if (!located) return Result<void>::failure(located.error);
  const beneath::Place& place = located->place;
  if (place.is_root()) return Result<void>::failure(EACCES);  // a drive's root is never removed
  if (!place.exists) return Result<void>::failure(ENOENT);
  const auto status = Inside::stat_place(place);
  if (!status) return Result<void>::failure(status.error);
  const struct stat& st = *status;
  if (!S_ISDIR(st.st_mode)) return Result<void>::failure(ENOTDIR);
  // DOS refuses to remove the current directory of a drive.
  for (int d = 0; d < drive_count_max; ++d) {
    if (!is_mapped(d)) continue;
    const auto current = Inside::locate(*this, std::string(1, static_cast<char>('A' + d)) + ":.");
    if (!current || !current->place.exists) continue;
    const auto cur = Inside::stat_place(current->place);
    if (cur && cur->st_dev == st.st_dev && cur->st_ino == st.st_ino)
      return Result<void>::failure(EBUSY);
  }
  if (located->drive->read_only_medium) return Result<void>::failure(EROFS);
  if (unlinkat(place.folder.get(), place.name.c_str(), AT_REMOVEDIR) != 0)
    return Result<void>::failure(errno);
  Inside::cache(*this).note_removed(place.folder.get(), place.name);
  return success();
}

bool DosFiles::exists(std::string_view dos_path) const {
  if (is_device_name(dos_path)) return bool(Inside::folder_of_name_exists(*this, dos_path));
  const auto located = Inside::locate(*this, dos_path);
  return located && located->place.exists;
}

bool DosFiles::is_directory(std::string_view dos_path) const {
  if (is_device_name(dos_path)) return false;
  const auto located = Inside::locate(*this, dos_path);
  if (!located || !located->place.exists) return false;
  const auto st = Inside::stat_place(located->place);
  return st && S_ISDIR(st->st_mode);
}

Result<std::int64_t> DosFiles::file_length(std::string_view dos_path) const {
  const auto status = file_status(dos_path);
  if (!status) return Result<std::int64_t>::failure(status.error);
  return success(status->length);
}

}  // namespace platform
