#include "platform/dos/dos_folder_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/dos_names.h"

namespace platform {

namespace {

// Folders kept listed at once; the least recently used one goes first.
constexpr std::size_t folders_max = 16;
// A folder changed this recently (ns) may change again within the same tick
// of the clock that stamps it, leaving its times as they were: twice the
// coarsest tick the kernel uses for file times (10 ms at HZ=100).
constexpr std::int64_t racy_ns = 20'000'000;

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::int64_t ns_of(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool is_racy(const struct stat& st) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return ns_of(now) - ns_of(st.st_ctim) < racy_ns || ns_of(now) - ns_of(st.st_mtim) < racy_ns;
}

// The names of a folder except "." and "..", in the order read. 0 or errno.
int read_names(int folder, std::vector<std::string>& names) {
  const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    const int err = errno;
    ::close(fd);
    return err;
  }
  names.clear();
  errno = 0;
  while (const dirent* e = readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int err = errno;
  closedir(dir);
  return err;
}

}  // namespace

FolderCache::Listing* FolderCache::cached(int folder, struct stat& st) {
  if (listings_.empty() || fstat(folder, &st) != 0) return nullptr;
  for (Listing& l : listings_)
    if (l.dev == st.st_dev && l.ino == st.st_ino) return &l;
  return nullptr;
}

FolderCache::Listing* FolderCache::listing_of(int folder, int& error) {
  // The times are taken before the names are read, so that a change made
  // while they are read shows as a change next time.
  struct stat st {};
  if (fstat(folder, &st) != 0) {
    error = errno;
    return nullptr;
  }
  Listing* slot = nullptr;
  for (Listing& l : listings_) {
    if (l.dev != st.st_dev || l.ino != st.st_ino) continue;
    if (l.trusted && same_time(l.mtime, st.st_mtim) && same_time(l.ctime, st.st_ctim)) {
      l.last_use = ++uses_;
      return &l;
    }
    slot = &l;
    break;
  }
  if (slot == nullptr) {
    if (listings_.size() < folders_max) {
      listings_.reserve(folders_max);
      slot = &listings_.emplace_back();
    } else {
      slot = &*std::min_element(listings_.begin(), listings_.end(),
                                [](const Listing& a, const Listing& b) {
                                  return a.last_use < b.last_use;
                                });
    }
  }
  Listing fresh;
  fresh.dev = st.st_dev;
  fresh.ino = st.st_ino;
  fresh.mtime = st.st_mtim;
  fresh.ctime = st.st_ctim;
  fresh.trusted = !is_racy(st);
  if (const int err = read_names(folder, fresh.names); err != 0) {
    *slot = Listing{};  // an empty slot matches no folder (inode 0)
    error = err;
    return nullptr;
  }
  ++listings_made_;
  fresh.last_use = ++uses_;
  *slot = std::move(fresh);
  return slot;
}

const std::vector<FolderCache::Entry>& FolderCache::sorted(Listing& l) {
  if (l.sorted) return l.sorted_entries;
  std::vector<std::string> hosts = l.names;
  std::sort(hosts.begin(), hosts.end());
  std::vector<std::string> dos = dos_names::dos_names_of(hosts);
  l.sorted_entries.clear();
  l.sorted_entries.reserve(hosts.size());
  for (std::size_t i = 0; i < hosts.size(); ++i)
    l.sorted_entries.push_back({std::move(hosts[i]), std::move(dos[i])});
  l.sorted = true;
  return l.sorted_entries;
}

Result<std::string> FolderCache::find(int folder, std::string_view dos_name) {
  if (dos_name.empty()) return Result<std::string>::failure(ENOENT);
  // The name as the host spells it (UTF-8), then its bytes as older versions
  // wrote them: either is that entry as written.
  const std::string utf8 = dos_names::host_name_of(dos_name);
  const std::string raw(dos_name);
  for (const std::string* exact : {&utf8, &raw}) {
    if (exact == &raw && raw == utf8) break;
    struct stat st {};
    if (fstatat(folder, exact->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return success(*exact);
    if (errno != ENOENT) return Result<std::string>::failure(errno);
  }
  int error = 0;
  Listing* l = listing_of(folder, error);
  if (l == nullptr) return Result<std::string>::failure(error);
  const auto is_ascii = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  };
  const bool ascii_wanted = is_ascii(dos_name);
  const std::string* best = nullptr;
  for (const std::string& name : l->names) {
    bool same = false;
    if (is_ascii(name)) {
      same = ascii_wanted && dos_names::iequals(name, dos_name);
    } else if (const auto bytes = dos_names::dos_bytes_of(name)) {
      same = dos_names::dos_iequals(*bytes, dos_name);
    }
    if (same && (best == nullptr || name < *best)) best = &name;
  }
  if (best != nullptr) return success(*best);
  if (dos_names::may_be_short_form(dos_name)) {
    const std::string wanted = dos_names::dos_upper(dos_name);
    for (const Entry& e : sorted(*l))
      if (e.dos == wanted) return success(e.host);
  }
  return Result<std::string>::failure(ENOENT);
}

std::string FolderCache::dos_name_of(int folder, const std::string& host_name) {
  if (auto own = dos_names::own_dos_name(host_name)) return *own;
  int error = 0;
  if (Listing* l = listing_of(folder, error)) {
    const auto& entries = sorted(*l);
    const auto it =
        std::lower_bound(entries.begin(), entries.end(), host_name,
                         [](const Entry& e, const std::string& h) { return e.host < h; });
    if (it != entries.end() && it->host == host_name) return it->dos;
  }
  return dos_names::dos_upper(dos_names::dos_bytes_of(host_name).value_or(host_name));
}

Result<const std::vector<FolderCache::Entry>*> FolderCache::entries(int folder) {
  int error = 0;
  Listing* l = listing_of(folder, error);
  if (l == nullptr) return Result<const std::vector<Entry>*>::failure(error);
  return success(&sorted(*l));
}

void FolderCache::note_added(int folder, const std::string& host_name) {
  struct stat st {};
  Listing* l = cached(folder, st);
  if (l == nullptr) return;
  if (std::find(l->names.begin(), l->names.end(), host_name) == l->names.end()) {
    l->names.push_back(host_name);
    l->sorted = false;
  }
  l->mtime = st.st_mtim;
  l->ctime = st.st_ctim;
}

void FolderCache::note_removed(int folder, const std::string& host_name) {
  struct stat st {};
  Listing* l = cached(folder, st);
  if (l == nullptr) return;
  const auto it = std::find(l->names.begin(), l->names.end(), host_name);
  if (it != l->names.end()) {
    l->names.erase(it);
    l->sorted = false;
  }
  l->mtime = st.st_mtim;
  l->ctime = st.st_ctim;
}

}  // namespace platform
