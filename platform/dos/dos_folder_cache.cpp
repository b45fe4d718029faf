#include "platform/dos/dos_folder_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/dos/dos_names.h"

namespace platform {

namespace {

// Folders kept listed at once; the least recently used one goes first.
constexpr std::size_t folders_max = 16;
// Readings of a small folder after which it is watched all the same.
constexpr unsigned small_readings_max = 4;
// A folder changed this recently (ns) may change again within the same tick
// of the clock that stamps it, leaving its times as they were: twice the
// coarsest tick the kernel uses for file times (10 ms at HZ=100).
constexpr std::int64_t racy_ns = 20'000'000;

constexpr std::uint32_t watched_changes =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR;

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::int64_t ns_of(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// When a listing taken now of a folder with these times must be read again
// (0: never, the times will show every later change).
std::int64_t recheck_time(const struct stat& st) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const std::int64_t last = std::max(ns_of(st.st_ctim), ns_of(st.st_mtim));
  return ns_of(now) - last < racy_ns ? last + racy_ns : 0;
}

bool recheck_due(std::int64_t at) {
  if (at == 0) return false;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return ns_of(now) >= at;
}

// File systems whose folders can change without the kernel here knowing:
// the server's or the daemon's changes send no report.
bool reports_every_change(int folder) {
  struct statfs fs {};
  if (fstatfs(folder, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case 0xFE534D42ul:  // SMB2
    case 0xFF534D42ul:  // CIFS
    case 0x65735546ul:  // FUSE
    case V9FS_MAGIC:
    case CODA_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case 0x6B414653ul:  // AFS (kernel client)
    case 0x00C36400ul:  // Ceph
    case NCP_SUPER_MAGIC:
      return false;
    default:
      return true;
  }
}

bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool is_long_name(std::string_view name) { return !dos_names::own_dos_name(name).has_value(); }

// The folder open for reading its entries; nullptr with errno.
DIR* open_entries(int folder) {
  const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    const int err = errno;
    ::close(fd);
    errno = err;
  }
  return dir;
}

// "." and "..", and the host names that are no DOS names at all.
bool left_out(std::string_view name) {
  return name == "." || name == ".." || dos_names::hidden_from_dos(name);
}

// Does a host name stand for a DOS name written in another case?
bool same_dos_name(std::string_view host, std::string_view dos_name) {
  if (is_ascii(host)) return is_ascii(dos_name) && dos_names::iequals(host, dos_name);
  const auto bytes = dos_names::dos_bytes_of(host);
  return bytes && dos_names::dos_iequals(*bytes, dos_name);
}

std::uint32_t key_of(std::size_t hash) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) ^
                                    (static_cast<std::uint64_t>(hash) >> 32));
}

// Every name of a folder into names.
Result<void> read_all(int folder, NameSet& names) {
  DIR* dir = open_entries(folder);
  if (dir == nullptr) return Result<void>::failure(errno);
  errno = 0;
  while (const dirent* e = readdir(dir)) {
    if (!left_out(e->d_name)) names.insert(e->d_name);
    errno = 0;
  }
  const int err = errno;
  closedir(dir);
  return Result<void>::of_errno(err);
}

// The name at a place of a folder's directory stream.
std::optional<std::string> name_at(int folder, long place) {
  DIR* dir = open_entries(folder);
  if (dir == nullptr) return std::nullopt;
  seekdir(dir, place);
  errno = 0;
  const dirent* e = readdir(dir);
  std::optional<std::string> name;
  if (e != nullptr) name = e->d_name;
  closedir(dir);
  return name;
}

}  // namespace

FolderCache::FolderCache() : reports_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FolderCache::~FolderCache() {
  if (reports_ >= 0) ::close(reports_);
}

void FolderCache::set_change_reports(bool enabled) {
  if (enabled && reports_ < 0) reports_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (enabled || reports_ < 0) return;
  for (Listing& l : listings_)
    if (l.watch >= 0) drop(l);
  ::close(reports_);
  reports_ = -1;
}

int FolderCache::start_watch(int folder) {
  if (reports_ < 0 || !reports_every_change(folder)) return -1;
  // The descriptor may be O_PATH: the watch is set through its /proc name.
  const std::string path = "/proc/self/fd/" + std::to_string(folder);
  const int watch = inotify_add_watch(reports_, path.c_str(), watched_changes);
  return watch >= 0 ? watch : -1;
}

void FolderCache::drop(Listing& l) {
  if (l.watch >= 0 && reports_ >= 0) inotify_rm_watch(reports_, l.watch);
  l = Listing{};  // an empty slot matches no folder (inode 0)
}

// The names of a folder except "." and "..", or for a large folder the key
// and place of each.
Result<void> FolderCache::read_listing(int folder, Listing& l) const {
  DIR* dir = open_entries(folder);
  if (dir == nullptr) return Result<void>::failure(errno);
  // In blocks, not one array: a growing array would be held twice while
  // it moves.
  std::deque<Listing::Place> places;
  errno = 0;
  for (;;) {
    const long place = telldir(dir);
    const dirent* e = readdir(dir);
    if (e == nullptr) break;
    const std::string_view name = e->d_name;
    if (left_out(name)) {
      errno = 0;
      continue;
    }
    const auto at = static_cast<std::uint64_t>(place);
    places.push_back({key_of(NameSet::hash_of_host(name)), static_cast<std::uint32_t>(at),
                      static_cast<std::uint32_t>(at >> 32)});
    if (is_long_name(name)) ++l.long_names;
    if (!l.compact) {
      l.names.insert(name);
      if (l.names.size() > compact_above_) {
        l.compact = true;
        l.names.clear();
      }
    }
    errno = 0;
  }
  const int err = errno;
  closedir(dir);
  if (err != 0) return Result<void>::failure(err);
  if (l.compact) {
    std::sort(places.begin(), places.end(),
              [](const Listing::Place& a, const Listing::Place& b) { return a.key < b.key; });
    l.places = std::move(places);
  }
  return success();
}

std::optional<std::string> FolderCache::find_compact(const Listing& l, int folder,
                                                     std::string_view dos_name) const {
  std::string best;
  auto consider = [&](std::string_view name) {
    if (same_dos_name(name, dos_name) && (best.empty() || name < best)) best = std::string(name);
  };
  l.added.for_each_candidate(dos_name, [&](NameSet::Place p) { consider(l.added.name_at(p)); });
  const std::uint32_t key = key_of(NameSet::hash_of_dos(dos_name));
  const auto first = std::lower_bound(
      l.places.begin(), l.places.end(), key,
      [](const Listing::Place& p, std::uint32_t k) { return p.key < k; });
  // A name gone since the listing leaves its place to whatever follows it:
  // a place whose name is another is that name's when one of its key went.
  bool key_gone = false;
  l.gone.for_each_candidate(dos_name, [&](NameSet::Place p) {
    key_gone = key_gone || key_of(NameSet::hash_of_host(l.gone.name_at(p))) == key;
  });
  for (auto it = first; it != l.places.end() && it->key == key; ++it) {
    const auto name = name_at(folder, it->place());
    if (!name || key_of(NameSet::hash_of_host(*name)) != key) {
      if (key_gone) continue;
      return std::nullopt;
    }
    if (!l.gone.contains(*name)) consider(*name);
  }
  return best;
}

void FolderCache::add_name(Listing& l, std::string_view name) {
  if (dos_names::hidden_from_dos(name)) return;
  if (l.compact) {
    l.gone.erase(name);
    if (l.added.insert(name) && is_long_name(name)) ++l.long_names;
  } else {
    if (!l.names.insert(name)) return;
    if (is_long_name(name)) ++l.long_names;
  }
  l.sorted = false;
}

void FolderCache::remove_name(Listing& l, std::string_view name) {
  if (l.compact) {
    l.added.erase(name);
    if (!l.gone.insert(name)) return;
    if (is_long_name(name) && l.long_names > 0) --l.long_names;
  } else {
    if (!l.names.erase(name)) return;
    if (is_long_name(name)) --l.long_names;
  }
  l.sorted = false;
}

void FolderCache::take_reports() {
  // Reports of watches given up meanwhile are passed over.
  if (reports_ < 0) return;
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    const ssize_t n = ::read(reports_, buffer, sizeof buffer);
    if (n <= 0) return;  // EAGAIN: nothing more
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      if ((e->mask & IN_Q_OVERFLOW) != 0) {
        // Reports were lost: no watched listing can be trusted.
        for (Listing& l : listings_)
          if (l.watch >= 0) drop(l);
        continue;
      }
      const auto l = std::find_if(listings_.begin(), listings_.end(),
                                  [e](const Listing& x) { return x.watch == e->wd; });
      if (l == listings_.end()) continue;  // a watch given up since
      if ((e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT)) != 0) {
        l->watch = -1;  // the kernel has ended the watch itself
        drop(*l);
        continue;
      }
      if (e->len == 0) continue;
      const std::string_view name(e->name, strnlen(e->name, e->len));
      if ((e->mask & (IN_CREATE | IN_MOVED_TO)) != 0) add_name(*l, name);
      if ((e->mask & (IN_DELETE | IN_MOVED_FROM)) != 0) remove_name(*l, name);
    }
    // A read that left room for another report took all there were.
    if (static_cast<std::size_t>(n) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) return;
  }
}

FolderCache::Listing* FolderCache::unwatched(int folder, struct stat& st) {
  const bool any = std::any_of(listings_.begin(), listings_.end(),
                               [](const Listing& l) { return l.ino != 0 && l.watch < 0; });
  if (!any || fstat(folder, &st) != 0) return nullptr;
  for (Listing& l : listings_)
    if (l.dev == st.st_dev && l.ino == st.st_ino && l.watch < 0) return &l;
  return nullptr;
}

Result<FolderCache::Listing*> FolderCache::listing_of(int folder) {
  struct stat st {};
  if (fstat(folder, &st) != 0) return Result<Listing*>::failure(errno);
  // The kernel's reports are taken in before a watched listing is used; a
  // listing kept by the times needs none of them.
  const auto kept = [&]() {
    return std::find_if(listings_.begin(), listings_.end(), [&st](const Listing& l) {
      return l.dev == st.st_dev && l.ino == st.st_ino;
    });
  };
  if (const auto l = kept(); l != listings_.end() && l->watch >= 0) take_reports();
  Listing* slot = nullptr;
  bool read_before = false;
  if (const auto found = kept(); found != listings_.end()) {
    Listing& l = *found;
    read_before = true;
    const bool current = l.watch >= 0 || (same_time(l.mtime, st.st_mtim) &&
                                          same_time(l.ctime, st.st_ctim) &&
                                          !recheck_due(l.recheck_at));
    if (current) {
      l.last_use = ++uses_;
      return success(&l);
    }
    slot = &l;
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
  // The entries the folder held when it was last read, and how often it was.
  const std::size_t held = slot->compact ? slot->places.size() : slot->names.size();
  const unsigned readings = read_before ? slot->readings : 0;
  drop(*slot);
  // The watch is set before the names are read, and the times taken before
  // they are read, so that a change made while they are read is reported,
  // or shows as a change next time. Most folders are read once, and the
  // times keep that first listing (a change within the tick has it read
  // again). A folder of more than watch_above_ entries is watched from its
  // second reading on; a smaller one is cheaper to read again once a tick
  // than to watch, until it has been read small_readings_max times (a folder
  // the run keeps changing for longer). The first watch costs the run's
  // ending a wait of 10-25 ms (the kernel frees the watches of a closed
  // inotify descriptor after a grace period), a small copy's time several
  // times over.
  Listing& l = *slot;
  const bool watch = readings > 0 && (held > watch_above_ || readings >= small_readings_max);
  l.watch = watch ? start_watch(folder) : -1;
  l.readings = readings + 1;
  l.dev = st.st_dev;
  l.ino = st.st_ino;
  l.mtime = st.st_mtim;
  l.ctime = st.st_ctim;
  l.recheck_at = recheck_time(st);
  if (const auto read = read_listing(folder, l); !read) {
    drop(l);
    return Result<Listing*>::failure(read.error);
  }
  ++listings_made_;
  l.last_use = ++uses_;
  return success(&l);
}

const SortedNames& FolderCache::sorted(Listing& l, int folder) {
  SortedNames& v = l.view;
  if (l.sorted) return v;
  v.own_.reset();
  v.names_ = &l.names;
  if (l.compact) {
    // Short forms need every name: a large folder is read through for them.
    v.own_ = std::make_unique<NameSet>();
    if (!read_all(folder, *v.own_)) v.own_->clear();
    v.names_ = v.own_.get();
  }
  const NameSet& names = *v.names_;
  v.order_.clear();
  v.order_.reserve(names.size());
  names.for_each([&v](NameSet::Place p) { v.order_.push_back(p); });
  std::sort(v.order_.begin(), v.order_.end(), [&names](NameSet::Place a, NameSet::Place b) {
    return std::strcmp(names.name_at(a), names.name_at(b)) < 0;
  });
  std::vector<std::string> hosts;
  hosts.reserve(v.order_.size());
  for (const NameSet::Place p : v.order_) hosts.emplace_back(names.name_at(p));
  const std::vector<std::string> dos = dos_names::dos_names_of(hosts);
  hosts = {};
  v.dos_.assign(dos.size(), SortedNames::DosName{});
  for (std::size_t i = 0; i < dos.size(); ++i)
    dos[i].copy(v.dos_[i].data(), std::min(dos[i].size(), v.dos_[i].size() - 1));
  v.by_dos_.resize(v.dos_.size());
  for (std::uint32_t i = 0; i < v.by_dos_.size(); ++i) v.by_dos_[i] = i;
  std::sort(v.by_dos_.begin(), v.by_dos_.end(), [&v](std::uint32_t a, std::uint32_t b) {
    return v.dos(a) < v.dos(b);
  });
  l.sorted = true;
  return v;
}

Result<std::string> FolderCache::find(int folder, std::string_view dos_name,
                                      struct stat* exact_status) {
  if (dos_name.empty() || dos_names::hidden_from_dos(dos_name))
    return Result<std::string>::failure(ENOENT);
  // The name as the host spells it (UTF-8), then its bytes as older versions
  // wrote them: either is that entry as written.
  const std::string utf8 = dos_names::host_name_of(dos_name);
  const std::string raw(dos_name);
  for (const std::string* exact : {&utf8, &raw}) {
    if (exact == &raw && raw == utf8) break;
    struct stat st {};
    if (fstatat(folder, exact->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (exact_status != nullptr) *exact_status = st;
      return success(*exact);
    }
    if (errno != ENOENT) return Result<std::string>::failure(errno);
  }
  auto listing = listing_of(folder);
  if (!listing) return Result<std::string>::failure(listing.error);
  Listing* l = *listing;
  if (l->compact) {
    std::optional<std::string> found = find_compact(*l, folder, dos_name);
    if (!found) {
      // The folder was reordered under the places: this name is looked for
      // in a read of the whole folder, and the folder is listed anew next
      // time.
      drop(*l);
      NameSet names;
      if (const auto read = read_all(folder, names); !read)
        return Result<std::string>::failure(read.error);
      std::string best;
      names.for_each([&](NameSet::Place p) {
        const std::string_view name = names.name_at(p);
        if (same_dos_name(name, dos_name) && (best.empty() || name < best)) best = name;
      });
      if (!best.empty()) return success(std::move(best));
      found = std::string();
      listing = listing_of(folder);
      if (!listing) return Result<std::string>::failure(listing.error);
      l = *listing;
    }
    if (!found->empty()) return success(std::move(*found));
  } else {
    const char* best = nullptr;
    l->names.for_each_candidate(dos_name, [&](NameSet::Place p) {
      const char* name = l->names.name_at(p);
      if (same_dos_name(name, dos_name) && (best == nullptr || std::strcmp(name, best) < 0))
        best = name;
    });
    if (best != nullptr) return success(std::string(best));
  }
  if (l->long_names > 0 && dos_names::may_be_short_form(dos_name)) {
    const std::string wanted = dos_names::dos_upper(dos_name);
    const SortedNames& v = sorted(*l, folder);
    const auto it = std::lower_bound(
        v.by_dos_.begin(), v.by_dos_.end(), wanted,
        [&v](std::uint32_t i, const std::string& w) { return v.dos(i) < w; });
    if (it != v.by_dos_.end() && v.dos(*it) == wanted) return success(std::string(v.host(*it)));
  }
  return Result<std::string>::failure(ENOENT);
}

std::string FolderCache::dos_name_of(int folder, const std::string& host_name) {
  if (auto own = dos_names::own_dos_name(host_name)) return *own;
  if (const auto l = listing_of(folder)) {
    const SortedNames& v = sorted(**l, folder);
    std::size_t lo = 0;
    std::size_t hi = v.size();
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (std::strcmp(v.host(mid), host_name.c_str()) < 0) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (lo < v.size() && host_name == v.host(lo)) return std::string(v.dos(lo));
  }
  return dos_names::dos_upper(dos_names::dos_bytes_of(host_name).value_or(host_name));
}

Result<const SortedNames*> FolderCache::entries(int folder) {
  const auto l = listing_of(folder);
  if (!l) return Result<const SortedNames*>::failure(l.error);
  return success(&sorted(**l, folder));
}

// A listing kept by the times takes the change and the folder's times after
// it. A change by another program in the same clock tick would leave those
// times as they are: the listing is read again once the tick has passed.
void FolderCache::note_change(int folder, const std::string& host_name,
                              void (FolderCache::*change)(Listing&, std::string_view)) {
  struct stat st {};
  Listing* l = unwatched(folder, st);
  if (l == nullptr) return;
  (this->*change)(*l, host_name);
  l->mtime = st.st_mtim;
  l->ctime = st.st_ctim;
  if (l->recheck_at == 0) l->recheck_at = recheck_time(st);
}

void FolderCache::note_added(int folder, const std::string& host_name) {
  note_change(folder, host_name, &FolderCache::add_name);
}

void FolderCache::note_removed(int folder, const std::string& host_name) {
  note_change(folder, host_name, &FolderCache::remove_name);
}

}  // namespace platform
