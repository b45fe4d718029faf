// Directory search as DOS find first/next does it: the pattern's 8 + 3
// blank-padded form against each entry's DOS name, and the attribute mask.
#include <sys/stat.h>

#include <cerrno>
#include <limits>

#include "platform/dos_files.h"
#include "platform/dos_names.h"

namespace platform {

namespace {

// What DOS would hold as an entry's attributes. Host entries that are
// neither files nor directories (devices, sockets, pipes) count as system
// entries, so that an ordinary search never offers them for opening.
std::uint8_t attributes_of(const std::string& host_name, const struct stat& st) {
  std::uint8_t a = 0;
  if (S_ISDIR(st.st_mode)) {
    a |= attr::directory;
  } else if (S_ISREG(st.st_mode)) {
    a |= attr::archive;
  } else {
    a |= attr::system;
  }
  if ((st.st_mode & 0222) == 0) a |= attr::read_only;
  if (!host_name.empty() && host_name.front() == '.') a |= attr::hidden;
  return a;
}

}  // namespace

Result<std::vector<FoundFile>> DosFiles::find_files(std::string_view pattern,
                                                    std::uint8_t mask) const {
  using Found = Result<std::vector<FoundFile>>;
  std::vector<FoundFile> found;
  const auto sep = pattern.find_last_of("\\/:");
  const std::string_view name_pattern =
      sep == std::string_view::npos ? pattern : pattern.substr(sep + 1);
  std::string dir_part(sep == std::string_view::npos ? std::string_view(".")
                                                     : pattern.substr(0, sep + 1));
  if (dir_part.size() == 2 && dir_part[1] == ':') dir_part += '.';  // "C:*.TXT"
  const auto dir = parse(dir_part);
  if (!dir) return Found::failure(dir.error);
  const auto resolved =
      dos_names::resolve(drives_[static_cast<std::size_t>(dir->drive)]->host_root, dir->components);
  struct stat dir_st {};
  if (!resolved.found || stat(resolved.host.c_str(), &dir_st) != 0 || !S_ISDIR(dir_st.st_mode))
    return Found::failure(ENOTDIR);
  if (name_pattern.empty()) return Found::failure(ENOENT);

  const dos_names::Padded wanted = dos_names::pad_name(name_pattern);
  constexpr std::uint8_t selective = attr::hidden | attr::system | attr::directory;
  auto offer = [&](const std::string& dos_name, std::uint8_t a, const struct stat& st) {
    if ((a & selective & ~mask) != 0) return;
    if (!dos_names::padded_match(wanted, dos_names::pad_name(dos_name))) return;
    const auto size = S_ISREG(st.st_mode)
                          ? static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                static_cast<std::uint64_t>(st.st_size),
                                std::numeric_limits<std::uint32_t>::max()))
                          : 0u;
    found.push_back({dos_name, a, size});
  };

  // A subdirectory holds "." and ".." as DOS directories do; the root does not.
  if (!dir->components.empty()) {
    offer(".", attr::directory, dir_st);
    offer("..", attr::directory, dir_st);
  }
  for (const dos_names::Entry& e : dos_names::list_directory(resolved.host)) {
    struct stat st {};
    if (stat(dos_names::join_host(resolved.host, e.host).c_str(), &st) != 0) continue;
    offer(e.dos, attributes_of(e.host, st), st);
  }
  if (found.empty()) return Found::failure(ENOENT);
  return success(std::move(found));
}

}  // namespace platform
