// Directory search as DOS find first/next does it: the pattern's 8 + 3
// blank-padded form against each entry's DOS name, and the attribute mask.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <string>

#include "platform/base/base.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_inside.h"
#include "platform/dos/dos_names.h"

namespace platform {

namespace {

// What DOS would hold as an entry's attributes. Host entries that are
// neither files nor directories (devices, sockets, pipes) count as system
// entries, so that an ordinary search never offers them for opening; so do
// host files named as a DOS device ("con.cfg", "aux.h"), which every open
// of their name reaches the device with, never the file.
std::uint8_t attributes_of(std::string_view dos_name, const struct stat& st) {
  if (DosFiles::is_device_name(dos_name)) return attr::system;
  std::uint8_t a = 0;
  if (S_ISDIR(st.st_mode)) {
    a |= attr::directory;
  } else if (S_ISREG(st.st_mode)) {
    a |= attr::archive;
  } else {
    a |= attr::system;
  }
  if ((st.st_mode & 0222) == 0) a |= attr::read_only;
  return a;
}

constexpr std::uint8_t selective = attr::hidden | attr::system | attr::directory;

// An entry with these attributes is offered to a search with mask: hidden,
// system and directory entries only when their bit is asked for.
bool mask_offers(std::uint8_t attributes, std::uint8_t mask) {
  return (attributes & selective & ~mask) == 0;
}

std::uint32_t size_of(const struct stat& st) {
  return S_ISREG(st.st_mode) ? static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                   static_cast<std::uint64_t>(st.st_size),
                                   std::numeric_limits<std::uint32_t>::max()))
                             : 0u;
}

// Which entries a name pattern finds. A name without wildcards stands for
// the entry that opening it finds (the host name itself, in any case, or a
// short form), so that a long host name as written is found as its short
// form is. A name that finds no entry is compared in its 8 + 3 form, cut as
// DOS cuts it. "README." and "README " are README, as a path reads them.
class NameMatch {
 public:
  NameMatch(FolderCache& cache, int folder, std::string_view name_pattern)
      : wanted_(dos_names::pad_name(name_pattern)) {
    const std::string_view plain = dos_names::unpadded(name_pattern);
    if (!plain.empty() && !dos_names::has_wildcard(plain)) {
      if (auto host = cache.find(folder, plain)) named_ = std::move(*host);
    }
  }
  bool operator()(std::string_view host_name, std::string_view dos_name) const {
    return named_ ? host_name == *named_
                  : dos_names::padded_match(wanted_, dos_names::pad_name(dos_name));
  }

 private:
  dos_names::Padded wanted_;
  std::optional<std::string> named_;
};

// An entry of the listing that is a link: its place in the results and its
// host name, looked at after the listing (following one uses the folder
// cache, whose entries then change).
struct Link {
  std::size_t index;
  std::string host;
};

// The entries of the folder that match and the mask offers, in the
// listing's order; a link gets a place held for it and goes to links.
// The listing's errno when the folder cannot be listed.
Result<void> list_matches(FolderCache& cache, int folder, const NameMatch& matches,
                          std::uint8_t mask, std::vector<FoundFile>& found,
                          std::vector<Link>& links) {
  const auto entries = cache.entries(folder);
  if (!entries) return Result<void>::failure(entries.error);
  const SortedNames& names = **entries;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // A search of a large folder is long work too.
    if ((i & 63) == 63) long_work_tick();
    const char* host = names.host(i);
    const std::string_view dos = names.dos(i);
    if (!matches(host, dos)) continue;
    struct stat st {};
    if (fstatat(folder, host, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      links.push_back({found.size(), host});
      found.push_back({std::string(dos), 0, 0});
      continue;
    }
    const std::uint8_t a = attributes_of(dos, st);
    if (mask_offers(a, mask)) found.push_back({std::string(dos), a, size_of(st)});
  }
  return success();
}

// Each link shows as what it leads to, and not at all when that lies outside
// the drive, is not there, or is not offered by the mask.
void resolve_links(const DosFiles& dos, const DosFilesInside::Located& folder,
                   const std::vector<std::string>& folder_components, std::uint8_t mask,
                   const std::vector<Link>& links, std::vector<FoundFile>& found) {
  std::vector<bool> keep(found.size(), true);
  for (const Link& link : links) {
    keep[link.index] = false;
    DosFilesInside::Parsed through;
    through.drive = folder.parsed.drive;
    through.components = folder_components;
    through.components.push_back(link.host);
    const auto target = DosFilesInside::locate(dos, std::move(through));
    if (!target || !target->place.exists) continue;
    const auto linked = DosFilesInside::stat_place(target->place);
    if (!linked) continue;
    const struct stat& st = *linked;
    const std::uint8_t a = attributes_of(found[link.index].name, st);
    if (!mask_offers(a, mask)) continue;
    found[link.index].attributes = a;
    found[link.index].size = size_of(st);
    keep[link.index] = true;
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (!keep[i]) continue;
    if (i != kept) found[kept] = std::move(found[i]);
    ++kept;
  }
  found.resize(kept);
}

}  // namespace

Result<std::vector<FoundFile>> DosFiles::find_files(std::string_view pattern,
                                                    std::uint8_t mask) const {
  using Found = Result<std::vector<FoundFile>>;
  using Inside = DosFilesInside;
  const auto sep = pattern.find_last_of("\\/:");
  const std::string_view name_pattern =
      sep == std::string_view::npos ? pattern : pattern.substr(sep + 1);
  std::string dir_part(sep == std::string_view::npos ? std::string_view(".")
                                                     : pattern.substr(0, sep + 1));
  if (dos_names::is_drive_only(dir_part)) dir_part += '.';  // "C:*.TXT"
  auto dir = parse(dir_part);
  if (!dir) return Found::failure(dir.error);
  const bool subfolder = !dir->components.empty();
  const std::vector<std::string> folder_components = dir->components;
  const auto located = Inside::locate(*this, std::move(*dir));
  if (!located) return Found::failure(located.error == ENOENT ? ENOTDIR : located.error);
  const beneath::Place& place = located->place;
  if (!place.exists) return Found::failure(ENOTDIR);
  const auto dir_st = Inside::stat_place(place);
  if (!dir_st || !S_ISDIR(dir_st->st_mode)) return Found::failure(ENOTDIR);
  if (name_pattern.empty()) return Found::failure(ENOENT);
  // The volume label alone, as DOS answers a search for it: one entry in
  // the root, when the disk has a label.
  if (mask == attr::volume) {
    const std::string label = volume_label(located->parsed.drive);
    if (subfolder || label.empty()) return Found::failure(ENOENT);
    return success(std::vector<FoundFile>{{label, attr::volume, 0}});
  }
  UniqueFd folder(place.is_root()
                      ? fcntl(place.folder.get(), F_DUPFD_CLOEXEC, 0)
                      : openat(place.folder.get(), place.name.c_str(),
                               O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) return Found::failure(errno);

  const NameMatch matches(Inside::cache(*this), folder.get(), name_pattern);
  std::vector<FoundFile> found;
  // A subdirectory holds "." and ".." as DOS directories do; the root does not.
  if (subfolder) {
    for (const std::string dots : {".", ".."})
      if (matches(dots, dots) && mask_offers(attr::directory, mask))
        found.push_back({dots, attr::directory, size_of(*dir_st)});
  }
  std::vector<Link> links;
  if (const auto listed =
          list_matches(Inside::cache(*this), folder.get(), matches, mask, found, links);
      !listed) {
    return Found::failure(listed.error);
  }
  resolve_links(*this, *located, folder_components, mask, links, found);
  if (found.empty()) return Found::failure(ENOENT);
  return success(std::move(found));
}

}  // namespace platform
