// The drive map, the current drive and directories, and DOS paths turned
// into host paths.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <utility>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_folder_cache.h"
#include "platform/dos/dos_inside.h"
#include "platform/dos/dos_names.h"

namespace platform {

namespace fs = std::filesystem;
using dos_names::join_host;

namespace {

using dos_names::drive_of_letter;
using dos_names::is_letter;
bool is_separator(char c) { return c == '\\' || c == '/'; }

// An absolute, lexically normal host directory without a trailing slash
// ("/" stays "/").
std::string normal_host_dir(const std::string& dir) {
  std::error_code ec;
  fs::path p = fs::absolute(dir, ec);
  if (ec) p = dir;
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The canonical form used to tell whether a host path lies inside a drive.
fs::path canonical_or_normal(const std::string& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(p, ec);
  if (ec) c = fs::path(normal_host_dir(p));
  return c.lexically_normal();
}

// The components of inner below outer, or nullopt when it is not below it.
std::optional<std::vector<std::string>> components_below(const fs::path& outer,
                                                         const fs::path& inner) {
  auto o = outer.begin();
  auto i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // the empty last element of "/dir/"
    if (i == inner.end() || *o != *i) return std::nullopt;
  }
  std::vector<std::string> below;
  for (; i != inner.end(); ++i)
    if (!i->empty() && *i != ".") below.push_back(i->string());
  return below;
}

bool is_directory_on_host(const std::string& host) {
  struct stat st {};
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The drive whose root holds a host path most closely (one drive may be
// mapped inside another), and the components below that root.
struct Holder {
  int drive = -1;
  std::vector<std::string> below;
};
Holder find_holding_drive(const std::array<std::string, drive_count_max>& roots,
                          const std::string& host) {
  const fs::path target = canonical_or_normal(host);
  Holder best;
  std::ptrdiff_t best_depth = -1;
  for (int d = 0; d < drive_count_max; ++d) {
    const std::string& r = roots[static_cast<std::size_t>(d)];
    if (r.empty()) continue;
    const fs::path root = canonical_or_normal(r);
    auto below = components_below(root, target);
    const auto depth = std::distance(root.begin(), root.end());
    if (below && depth > best_depth) {
      best = {d, std::move(*below)};
      best_depth = depth;
    }
  }
  return best;
}

std::array<std::string, drive_count_max> roots_of(const DosFiles& dos) {
  std::array<std::string, drive_count_max> r{};
  for (int d = 0; d < drive_count_max; ++d)
    if (auto root = dos.drive_root(d)) r[static_cast<std::size_t>(d)] = *root;
  return r;
}

}  // namespace

DosFiles::DosFiles() : cache_(std::make_unique<FolderCache>()) {}

DosFiles::~DosFiles() {
  release_swap_lock();
  for (int d = 0; d < drive_count_max; ++d) close_drive(d);
  if (!private_folder_host_.empty()) ::rmdir(private_folder_host_.c_str());
  for (int d = 0; d < drive_count_max; ++d) drop_disk_set(d);
}

DosFiles::DosFiles(DosFiles&& other) noexcept { *this = std::move(other); }

DosFiles& DosFiles::operator=(DosFiles&& other) noexcept {
  if (this == &other) return *this;
  release_swap_lock();
  for (int d = 0; d < drive_count_max; ++d) close_drive(d);
  if (!private_folder_host_.empty()) ::rmdir(private_folder_host_.c_str());
  for (int d = 0; d < drive_count_max; ++d) drop_disk_set(d);
  // The root descriptors and the disks taken out change hands: the other
  // object forgets its drives without closing or removing them.
  drives_ = std::move(other.drives_);
  for (auto& d : other.drives_) d.reset();
  sets_ = std::move(other.sets_);
  for (auto& s : other.sets_) s.reset();
  current_drive_ = other.current_drive_;
  cache_ = std::move(other.cache_);
  other.cache_ = std::make_unique<FolderCache>();
  devices_ = std::move(other.devices_);
  private_folder_host_ = std::exchange(other.private_folder_host_, std::string());
  private_folder_drive_ = std::exchange(other.private_folder_drive_, -1);
  swap_lock_fd_ = std::move(other.swap_lock_fd_);
  swap_lock_host_ = std::exchange(other.swap_lock_host_, std::string());
  swap_lock_owner_ = std::exchange(other.swap_lock_owner_, 0);
  return *this;
}

void DosFiles::close_drive(int drive) {
  auto& slot = drives_[static_cast<std::size_t>(drive)];
  if (slot && slot->root_fd >= 0) ::close(slot->root_fd);
  slot.reset();
}

void DosFiles::map_drive(int drive, std::string host_dir) {
  if (drive < 0 || drive >= drive_count_max) return;
  drop_disk_set(drive);
  map_folder(drive, std::move(host_dir));
}

void DosFiles::map_folder(int drive, std::string host_dir) {
  close_drive(drive);
  Drive d;
  d.host_root = normal_host_dir(host_dir);
  d.root_fd = ::open(d.host_root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  std::array<char, PATH_MAX> real{};
  d.real_root = realpath(d.host_root.c_str(), real.data()) != nullptr ? real.data() : d.host_root;
  drives_[static_cast<std::size_t>(drive)] = std::move(d);
}

Outcome<void> DosFiles::start(std::string_view drive_spec, const std::string& start_dir,
                              const std::string& home) {
  using Started = Outcome<void>;
  if (start_dir.empty()) return Started::failure("no start directory");
  if (drive_spec.empty()) {
    for (int d = 0; d < drive_count_max; ++d) {
      close_drive(d);
      drop_disk_set(d);
    }
    map_drive(0, start_dir);
    // C: is a folder of its own in the home folder, never the home folder
    // itself, whose dot files hold the user's keys and the scripts the
    // shell runs. Made at the first start, for the user alone.
    if (!home.empty() && is_directory_on_host(home)) {
      const std::string own = dos_names::join_host(home, default_c_folder);
      if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
        return Started::failure("cannot make drive C:'s folder " + own + ": " +
                                std::strerror(errno));
      }
      if (!is_directory_on_host(own)) {
        return Started::failure("drive C:'s folder " + own + " is not a folder");
      }
      map_drive(2, own);
    }
    current_drive_ = 0;
    return accepted();
  }
  if (auto mapped = map_drives(drive_spec); !mapped) return mapped;

  // The drive whose directory holds the start directory becomes current, at
  // that place; else the lowest mapped drive, at its root.
  Holder holder = find_holding_drive(roots_of(*this), start_dir);
  if (holder.drive >= 0) {
    current_drive_ = holder.drive;
    drives_[static_cast<std::size_t>(holder.drive)]->current = std::move(holder.below);
    return accepted();
  }
  for (int d = 0; d < drive_count_max; ++d) {
    if (drives_[static_cast<std::size_t>(d)]) {
      current_drive_ = d;
      break;
    }
  }
  return accepted();
}

bool DosFiles::is_mapped(int drive) const {
  return drive >= 0 && drive < drive_count_max && drives_[static_cast<std::size_t>(drive)];
}

Result<std::string> DosFiles::drive_root(int drive) const {
  if (!is_mapped(drive)) return Result<std::string>::failure(ENXIO);
  return success(drives_[static_cast<std::size_t>(drive)]->host_root);
}

int DosFiles::select_drive(int drive) {
  if (is_mapped(drive)) current_drive_ = drive;
  return drive_count();
}

int DosFiles::drive_count() const {
  int count = 5;
  for (int d = 0; d < drive_count_max; ++d)
    if (drives_[static_cast<std::size_t>(d)]) count = std::max(count, d + 1);
  return count;
}

Result<DosFiles::Parsed> DosFiles::parse(std::string_view dos_path) const {
  if (dos_path.empty()) return Result<Parsed>::failure(ENOENT);
  Parsed p;
  p.drive = current_drive_;
  std::string_view rest = dos_path;
  if (dos_names::has_drive_prefix(rest)) {
    p.drive = drive_of_letter(rest[0]);
    rest.remove_prefix(2);
  }
  for (char c : rest) {
    if (static_cast<unsigned char>(c) < 0x20 || c == ':') return Result<Parsed>::failure(EINVAL);
  }
  if (!is_mapped(p.drive)) return Result<Parsed>::failure(ENXIO);
  if (rest.empty() || !is_separator(rest.front()))
    p.components = drives_[static_cast<std::size_t>(p.drive)]->current;
  while (!rest.empty()) {
    std::size_t n = 0;
    while (n < rest.size() && !is_separator(rest[n])) ++n;
    std::string_view part = rest.substr(0, n);
    rest.remove_prefix(n < rest.size() ? n + 1 : n);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!p.components.empty()) p.components.pop_back();  // never above the root
      continue;
    }
    // "README." is README with an empty extension, as the directory search
    // reads it too; a line with a blank at its end still names its file.
    part = dos_names::unpadded(part);
    if (part.empty()) continue;
    p.components.emplace_back(part);
  }
  return success(std::move(p));
}

Result<const DosFilesInside::Drive*> DosFilesInside::drive(const DosFiles& dos, int drive) {
  using R = Result<const Drive*>;
  if (!dos.is_mapped(drive)) return R::failure(ENXIO);
  // A root folder that could not be opened when it was mapped is tried
  // again: it may have come since, as a disk put into its drive.
  const Drive& d = *dos.drives_[static_cast<std::size_t>(drive)];
  if (d.root_fd < 0) d.root_fd = ::open(d.host_root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (d.root_fd < 0) return R::failure(ENXIO);
  return success(static_cast<const Drive*>(&d));
}

bool DosFilesInside::root_replaced(const Drive& d) {
  // A look a moment ago stands for now: a disk is not put in between two
  // files of one copy, and a copy into a new folder would otherwise look
  // at the root for every file it makes.
  constexpr std::int64_t recent_ns = 10'000'000;
  timespec clock{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &clock);
  const std::int64_t now_ns =
      static_cast<std::int64_t>(clock.tv_sec) * 1'000'000'000 + clock.tv_nsec;
  if (d.root_looked_ns != 0 && now_ns - d.root_looked_ns < recent_ns) return false;
  struct stat held {};
  struct stat now {};
  if (fstat(d.root_fd, &held) != 0 || stat(d.host_root.c_str(), &now) != 0) return false;
  const bool replaced = held.st_dev != now.st_dev || held.st_ino != now.st_ino;
  d.root_looked_ns = replaced ? 0 : now_ns;
  return replaced;
}

Result<DosFilesInside::Located> DosFilesInside::locate(const DosFiles& dos,
                                                       std::string_view dos_path,
                                                       beneath::LastLink last,
                                                       beneath::MissingFolders missing) {
  auto parsed = dos.parse(dos_path);
  if (!parsed) return Result<Located>::failure(parsed.error);
  return locate(dos, std::move(*parsed), last, missing);
}

Result<DosFilesInside::Located> DosFilesInside::locate(const DosFiles& dos, Parsed parsed,
                                                       beneath::LastLink last,
                                                       beneath::MissingFolders missing) {
  auto d = drive(dos, parsed.drive);
  if (!d) return Result<Located>::failure(d.error);
  auto place = beneath::resolve(root_of(**d), parsed.components, cache(dos), last, missing);
  // The root is held open from the mapping on; a disk mounted on its folder
  // since then (a CD put in) is another folder. Looked at only when a name
  // is not found or the root itself is asked for (its listing), so that a
  // file found costs nothing more.
  if ((!place || !place->exists || place->is_root()) && root_replaced(**d)) {
    ::close((*d)->root_fd);
    (*d)->root_fd = ::open((*d)->host_root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if ((*d)->root_fd < 0) return Result<Located>::failure(ENXIO);
    place = beneath::resolve(root_of(**d), parsed.components, cache(dos), last, missing);
  }
  if (!place) return Result<Located>::failure(place.error);
  Located out;
  out.drive = *d;
  out.parsed = std::move(parsed);
  out.place = std::move(*place);
  return success(std::move(out));
}

Result<struct stat> DosFilesInside::stat_place(const beneath::Place& place) {
  // The walk's own look, a moment ago.
  if (!place.is_root() && place.status.st_mode != 0) return success(place.status);
  struct stat st {};
  const int r = place.is_root() ? fstat(place.folder.get(), &st)
                                : fstatat(place.folder.get(), place.name.c_str(), &st,
                                          AT_SYMLINK_NOFOLLOW);
  if (r != 0) return Result<struct stat>::failure(errno);
  return success(st);
}

std::string DosFilesInside::dos_form(const DosFiles& dos, const Drive& drive, int letter,
                                     const std::vector<std::string>& components) {
  std::string out = std::string(1, static_cast<char>('A' + letter)) + ":\\";
  std::vector<std::string> prefix;
  for (std::size_t i = 0; i < components.size(); ++i) {
    prefix.push_back(components[i]);
    if (i > 0) out += '\\';
    auto place =
        beneath::resolve(root_of(drive), prefix, cache(dos), beneath::LastLink::keep);
    out += place && place->exists ? cache(dos).dos_name_of(place->folder.get(), place->name)
                                  : dos_names::dos_upper(dos_names::dos_bytes_of(components[i])
                                                             .value_or(components[i]));
  }
  return out;
}

Result<std::string> DosFiles::current_directory(int drive) const {
  const int d = drive == 0 ? current_drive_ : drive - 1;
  const auto info = DosFilesInside::drive(*this, d);
  if (!info) {
    // An unmapped drive is not ready; a mapped one whose folder has gone
    // still has its directory by name.
    if (!is_mapped(d)) return Result<std::string>::failure(info.error);
    std::string out = std::string(1, static_cast<char>('A' + d)) + ":\\";
    const Drive& gone = *drives_[static_cast<std::size_t>(d)];
    for (std::size_t i = 0; i < gone.current.size(); ++i)
      out += (i > 0 ? "\\" : "") +
             dos_names::dos_upper(dos_names::dos_bytes_of(gone.current[i]).value_or(gone.current[i]));
    return success(std::move(out));
  }
  return success(DosFilesInside::dos_form(*this, **info, d, (*info)->current));
}

Result<void> DosFiles::change_directory(std::string_view dos_path) {
  auto located = DosFilesInside::locate(*this, dos_path);
  if (!located) return Result<void>::failure(located.error);
  const beneath::Place& place = located->place;
  if (!place.exists) return Result<void>::failure(ENOENT);
  const auto st = DosFilesInside::stat_place(place);
  if (!st) return Result<void>::failure(st.error);
  if (!S_ISDIR(st->st_mode)) return Result<void>::failure(ENOTDIR);
  drives_[static_cast<std::size_t>(located->parsed.drive)]->current = place.spelled;
  return success();
}

Result<std::string> DosFiles::host_path(std::string_view dos_path) const {
  // Folders that are not there yet keep their names as written: a program
  // may be given a folder to make.
  const auto located = DosFilesInside::locate(*this, dos_path, beneath::LastLink::follow,
                                              beneath::MissingFolders::keep);
  if (!located) return Result<std::string>::failure(located.error);
  return success(beneath::host_of(located->drive->host_root, located->place));
}

Result<std::string> DosFiles::full_path(std::string_view dos_path) const {
  const auto p = parse(dos_path);
  if (!p) return Result<std::string>::failure(p.error);
  std::string out = std::string(1, static_cast<char>('A' + p->drive)) + ":\\";
  for (std::size_t i = 0; i < p->components.size(); ++i) {
    if (i > 0) out += '\\';
    out += dos_names::dos_upper(p->components[i]);
  }
  return success(std::move(out));
}

Result<std::string> DosFiles::dos_path_of_host(const std::string& host) const {
  const Holder holder = find_holding_drive(roots_of(*this), host);
  if (holder.drive < 0) return Result<std::string>::failure(ENOENT);
  const auto info = DosFilesInside::drive(*this, holder.drive);
  if (!info) return Result<std::string>::failure(info.error);
  return success(DosFilesInside::dos_form(*this, **info, holder.drive, holder.below));
}

}  // namespace platform
