// Files and directories by DOS path: open, create, delete, rename, make and
// remove directory, existence and length. A host file without any write
// permission bit is a read-only file: it is refused for writing and for
// deletion with EACCES, for root too, as DOS refuses it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_files.h"
#include "platform/dos_names.h"

namespace platform {

namespace {

bool is_read_only(const struct stat& st) { return (st.st_mode & 0222) == 0; }

// The last component of a path as written, for names that would be created.
std::string_view last_name(std::string_view dos_path) {
  const auto sep = dos_path.find_last_of("\\/:");
  return sep == std::string_view::npos ? dos_path : dos_path.substr(sep + 1);
}

}  // namespace

std::FILE* DosFiles::open(std::string_view dos_path, const char* mode) const {
  if (mode == nullptr || std::strchr("rwa", mode[0]) == nullptr || mode[0] == '\0') {
    errno = EINVAL;
    return nullptr;
  }
  const bool writing = mode[0] != 'r' || std::strchr(mode, '+') != nullptr;
  const auto host = host_path(dos_path);
  if (!host) {
    errno = host.error;
    return nullptr;
  }
  struct stat st {};
  if (stat(host->c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      return nullptr;
    }
    if (writing && is_read_only(st)) {
      errno = EACCES;
      return nullptr;
    }
  } else if (mode[0] == 'r') {
    errno = ENOENT;
    return nullptr;
  } else if (dos_names::has_wildcard(last_name(dos_path))) {
    errno = ENOENT;
    return nullptr;
  }
  return std::fopen(host->c_str(), mode);
}

int DosFiles::create(std::string_view dos_path) const {
  const auto host = host_path(dos_path);
  if (!host) return host.error;
  struct stat st {};
  if (stat(host->c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (is_read_only(st)) return EACCES;
  } else if (dos_names::has_wildcard(last_name(dos_path))) {
    return ENOENT;
  }
  const int fd = ::open(host->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

int DosFiles::remove(std::string_view dos_path) const {
  const auto host = host_path(dos_path);
  if (!host) return host.error;
  struct stat st {};
  if (lstat(host->c_str(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISLNK(st.st_mode) && is_read_only(st)) return EACCES;
  return ::unlink(host->c_str()) == 0 ? 0 : errno;
}

int DosFiles::rename(std::string_view from, std::string_view to) const {
  const auto p_from = parse(from);
  if (!p_from) return p_from.error;
  const auto p_to = parse(to);
  if (!p_to) return p_to.error;
  if (p_from->drive != p_to->drive) return EXDEV;
  if (p_from->components.empty() || p_to->components.empty()) return EACCES;  // a root
  const std::string source = host_of(*p_from);
  struct stat st_from {};
  if (lstat(source.c_str(), &st_from) != 0) return errno;

  // The target's directory is found without regard to case; its name is
  // the name as written.
  const std::string& root = drives_[static_cast<std::size_t>(p_to->drive)]->host_root;
  std::vector<std::string> parent = p_to->components;
  const std::string new_name = parent.back();
  parent.pop_back();
  if (dos_names::has_wildcard(new_name)) return ENOENT;
  const std::string target = dos_names::join_host(dos_names::resolve(root, parent).host, new_name);

  // An existing target is refused unless it is the source itself under
  // another case ("REN readme.txt README.TXT" respells the host name).
  const std::string existing = host_of(*p_to);
  struct stat st_to {};
  if (lstat(existing.c_str(), &st_to) == 0 &&
      (st_to.st_dev != st_from.st_dev || st_to.st_ino != st_from.st_ino))
    return EEXIST;
  if (target == source) return 0;
  return ::rename(source.c_str(), target.c_str()) == 0 ? 0 : errno;
}

int DosFiles::make_directory(std::string_view dos_path) const {
  const auto p = parse(dos_path);
  if (!p) return p.error;
  if (p->components.empty()) return EEXIST;  // the root
  if (dos_names::has_wildcard(p->components.back())) return ENOENT;
  return ::mkdir(host_of(*p).c_str(), 0777) == 0 ? 0 : errno;
}

int DosFiles::remove_directory(std::string_view dos_path) const {
  const auto p = parse(dos_path);
  if (!p) return p.error;
  if (p->components.empty()) return EACCES;  // a drive's root is never removed
  const std::string host = host_of(*p);
  struct stat st {};
  if (stat(host.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  // DOS refuses to remove the current directory of a drive.
  for (int d = 0; d < drive_count_max; ++d) {
    if (!is_mapped(d)) continue;
    const auto current = host_path(std::string(1, static_cast<char>('A' + d)) + ":.");
    struct stat cur {};
    if (current && stat(current->c_str(), &cur) == 0 && cur.st_dev == st.st_dev &&
        cur.st_ino == st.st_ino)
      return EBUSY;
  }
  return ::rmdir(host.c_str()) == 0 ? 0 : errno;
}

bool DosFiles::exists(std::string_view dos_path) const {
  const auto host = host_path(dos_path);
  struct stat st {};
  return host && stat(host->c_str(), &st) == 0;
}

bool DosFiles::is_directory(std::string_view dos_path) const {
  const auto host = host_path(dos_path);
  struct stat st {};
  return host && stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Result<std::int64_t> DosFiles::file_length(std::string_view dos_path) const {
  const auto host = host_path(dos_path);
  if (!host) return Result<std::int64_t>::failure(host.error);
  struct stat st {};
  if (stat(host->c_str(), &st) != 0) return Result<std::int64_t>::failure(errno);
  if (S_ISDIR(st.st_mode)) return Result<std::int64_t>::failure(EISDIR);
  return success(static_cast<std::int64_t>(st.st_size));
}

}  // namespace platform
