#include "platform/dos/dos_beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <optional>

#include "platform/dos/dos_names.h"

namespace platform::beneath {

namespace {

// As many links as the kernel follows in one path before it gives ELOOP.
constexpr int links_max = 40;

bool quick_open_enabled = true;
bool quick_open_missing = false;  // the kernel has no openat2 (or forbids it)

UniqueFd open_folder(int at, const std::string& name) {
  return UniqueFd(openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

UniqueFd dup_fd(int fd) { return UniqueFd(fcntl(fd, F_DUPFD_CLOEXEC, 0)); }

// A folder reached without links, and its host names from the root.
struct Position {
  UniqueFd folder;
  std::vector<std::string> real;
};

enum class Kind { missing, link, folder, other };

Kind kind_of_status(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return Kind::link;
  return S_ISDIR(st.st_mode) ? Kind::folder : Kind::other;
}

// The kind of an entry; st gets its status (st_mode 0 when it is missing).
Result<Kind> kind_of(int folder, const std::string& name, struct stat& st) {
  st = {};
  if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    st = {};
    if (errno == ENOENT) return success(Kind::missing);
    return Result<Kind>::failure(errno);
  }
  return success(kind_of_status(st));
}

Result<Kind> kind_of(int folder, const std::string& name) {
  struct stat st {};
  return kind_of(folder, name, st);
}

// The host components of a link target, "" and "." dropped.
std::vector<std::string> split_target(std::string_view target) {
  std::vector<std::string> parts;
  while (!target.empty()) {
    const auto slash = target.find('/');
    const std::string_view part = target.substr(0, slash);
    target = slash == std::string_view::npos ? std::string_view() : target.substr(slash + 1);
    if (!part.empty() && part != ".") parts.emplace_back(part);
  }
  return parts;
}

class Walker {
 public:
  explicit Walker(const Root& root) : root_(root) {}

  Result<Position> root_position() const {
    Position p{dup_fd(root_.fd), {}};
    if (!p.folder) return Result<Position>::failure(errno);
    return success(std::move(p));
  }

  // The folder at a real path from the root, entered again step by step
  // (after a ".." in a link target: a folder's own ".." could lead anywhere
  // once the folder has been moved).
  Result<Position> reopen(const std::vector<std::string>& real) const {
    auto pos = root_position();
    if (!pos) return pos;
    for (const std::string& name : real) {
      UniqueFd next = open_folder(pos->folder.get(), name);
      if (!next) return Result<Position>::failure(errno == ENOTDIR ? ELOOP : errno);
      pos->folder = std::move(next);
      pos->real.push_back(name);
    }
    return pos;
  }

  // The place that names the folder of a position itself.
  Result<Place> place_of_folder(Position pos) const {
    Place out;
    if (pos.real.empty()) {
      out.folder = std::move(pos.folder);
      out.exists = true;
      return success(std::move(out));
    }
    std::vector<std::string> parent = pos.real;
    out.name = parent.back();
    parent.pop_back();
    auto up = reopen(parent);
    if (!up) return Result<Place>::failure(up.error);
    out.folder = std::move(up->folder);
    out.real = std::move(up->real);
    out.exists = true;
    return success(std::move(out));
  }

  // The place that the link `name` in the folder of `at` leads to.
  Result<Place> follow(const Position& at, const std::string& name) {
    if (++links_ > links_max) return Result<Place>::failure(ELOOP);
    std::array<char, PATH_MAX> buffer{};
    const ssize_t n = readlinkat(at.folder.get(), name.c_str(), buffer.data(), buffer.size());
    if (n < 0) return Result<Place>::failure(errno);
    if (static_cast<std::size_t>(n) >= buffer.size()) return Result<Place>::failure(ENAMETOOLONG);
    const std::string_view target(buffer.data(), static_cast<std::size_t>(n));
    if (target.empty()) return Result<Place>::failure(ENOENT);
    std::vector<std::string> parts = split_target(target);
    Position start;
    if (target.front() == '/') {
      // An absolute target stays inside only below the root's path, real or
      // as mapped; the rest of it is walked like a relative one.
      auto below = [&parts](const std::string& root_path) -> std::optional<std::size_t> {
        const std::vector<std::string> root_parts = split_target(root_path);
        if (parts.size() < root_parts.size()) return std::nullopt;
        for (std::size_t i = 0; i < root_parts.size(); ++i)
          if (parts[i] != root_parts[i] || parts[i] == "..") return std::nullopt;
        return root_parts.size();
      };
      auto prefix = below(*root_.real);
      if (!prefix && root_.given != nullptr) prefix = below(*root_.given);
      if (!prefix) return Result<Place>::failure(EACCES);
      parts.erase(parts.begin(), parts.begin() + static_cast<long>(*prefix));
      auto pos = root_position();
      if (!pos) return Result<Place>::failure(pos.error);
      start = std::move(*pos);
    } else {
      start.folder = dup_fd(at.folder.get());
      if (!start.folder) return Result<Place>::failure(errno);
      start.real = at.real;
    }
    return walk_target(std::move(start), parts);
  }

  // Walks the exact host names of a link target from a position.
  Result<Place> walk_target(Position pos, const std::vector<std::string>& parts) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const std::string& part = parts[i];
      const bool last = i + 1 == parts.size();
      // A link is one more spelling: it leads to no dot file either.
      if (dos_names::hidden_from_dos(part)) return Result<Place>::failure(ENOENT);
      if (part == "..") {
        if (pos.real.empty()) return Result<Place>::failure(EACCES);  // out of the root
        pos.real.pop_back();
        auto up = reopen(pos.real);
        if (!up) return Result<Place>::failure(up.error);
        pos = std::move(*up);
        if (last) return place_of_folder(std::move(pos));
        continue;
      }
      if (!last) {
        if (const auto in = enter(pos, part); !in) return Result<Place>::failure(in.error);
        continue;
      }
      struct stat st {};
      const auto kind = kind_of(pos.folder.get(), part, st);
      if (!kind) return Result<Place>::failure(kind.error);
      if (*kind == Kind::link) return follow(pos, part);
      Place out;
      out.folder = std::move(pos.folder);
      out.real = std::move(pos.real);
      out.name = part;
      out.exists = *kind != Kind::missing;
      out.status = st;
      return success(std::move(out));
    }
    return place_of_folder(std::move(pos));
  }

  // Steps from a position into its subfolder `name`, following a link
  // beneath the root.
  Result<void> enter(Position& pos, const std::string& name) {
    UniqueFd next = open_folder(pos.folder.get(), name);
    if (next) {
      pos.folder = std::move(next);
      pos.real.push_back(name);
      return success();
    }
    const int err = errno;
    if (err != ELOOP && err != ENOTDIR) return Result<void>::failure(err);
    const auto kind = kind_of(pos.folder.get(), name);
    if (!kind) return Result<void>::failure(kind.error);
    if (*kind == Kind::missing) return Result<void>::failure(ENOENT);
    if (*kind != Kind::link) return Result<void>::failure(ENOTDIR);
    auto place = follow(pos, name);
    if (!place) return Result<void>::failure(place.error);
    if (!place->exists) return Result<void>::failure(ENOENT);
    if (place->is_root()) {
      pos.folder = std::move(place->folder);
      pos.real.clear();
      return success();
    }
    UniqueFd inside = open_folder(place->folder.get(), place->name);
    if (!inside) return Result<void>::failure(errno);
    pos.folder = std::move(inside);
    pos.real = std::move(place->real);
    pos.real.push_back(place->name);
    return success();
  }

 private:
  const Root& root_;
  int links_ = 0;
};

}  // namespace

Result<Place> resolve(const Root& root, const std::vector<std::string>& components,
                      FolderCache& cache, LastLink last, MissingFolders missing) {
  Walker walker(root);
  Position pos;
  std::vector<std::string> spelled;
  spelled.reserve(components.size());
  std::vector<std::string> out_beyond;
  // The folders on the way, when each is there as written and none is a
  // link, are entered in one step, the kernel keeping the walk beneath the
  // root; otherwise the walk finds them one by one from the root.
  std::size_t first = 0;
  if (components.size() > 1) {
    std::vector<std::string> folders;
    folders.reserve(components.size() - 1);
    for (std::size_t i = 0; i + 1 < components.size(); ++i)
      folders.push_back(dos_names::host_name_of(components[i]));
    if (auto folder = open_exact(root, folders, O_PATH | O_DIRECTORY)) {
      pos.folder = std::move(*folder);
      pos.real = folders;
      spelled = std::move(folders);
      first = components.size() - 1;
    }
  }
  if (first == 0) {
    auto start = walker.root_position();
    if (!start) return Result<Place>::failure(start.error);
    pos = std::move(*start);
  }
  for (std::size_t i = first; i < components.size(); ++i) {
    const std::string& component = components[i];
    const bool last_component = i + 1 == components.size();
    struct stat exact {};
    auto found = cache.find(pos.folder.get(), component, last_component ? &exact : nullptr);
    if (!found) {
      if (found.error != ENOENT) return Result<Place>::failure(found.error);
      if (!last_component && missing == MissingFolders::refuse)
        return Result<Place>::failure(ENOENT);
      // A name that is not there yet is the host's spelling of the DOS name.
      for (std::size_t k = i; k < components.size(); ++k) {
        spelled.push_back(dos_names::host_name_of(components[k]));
        if (k > i) out_beyond.push_back(spelled.back());
      }
      Place out;
      out.beyond = std::move(out_beyond);
      out.folder = std::move(pos.folder);
      out.real = std::move(pos.real);
      out.name = dos_names::host_name_of(component);
      out.spelled = std::move(spelled);
      return success(std::move(out));
    }
    spelled.push_back(*found);
    if (!last_component) {
      if (const auto in = walker.enter(pos, *found); !in) return Result<Place>::failure(in.error);
      continue;
    }
    // A name found as written was looked at on the way.
    struct stat st = exact;
    const Result<Kind> kind =
        st.st_mode != 0 ? success(kind_of_status(st)) : kind_of(pos.folder.get(), *found, st);
    if (!kind) return Result<Place>::failure(kind.error);
    if (*kind == Kind::link && last == LastLink::follow) {
      auto place = walker.follow(pos, *found);
      if (place) place->spelled = std::move(spelled);
      return place;
    }
    Place out;
    out.folder = std::move(pos.folder);
    out.real = std::move(pos.real);
    out.name = *found;
    out.exists = *kind != Kind::missing;
    out.status = st;
    out.spelled = std::move(spelled);
    return success(std::move(out));
  }
  Place out;
  out.folder = std::move(pos.folder);
  out.exists = true;
  return success(std::move(out));
}

Result<UniqueFd> open_exact(const Root& root, const std::vector<std::string>& components,
                            int flags) {
  if (!quick_open_enabled || quick_open_missing) return Result<UniqueFd>::failure(ENOSYS);
  std::string relative;
  for (const std::string& c : components) {
    if (dos_names::hidden_from_dos(c)) return Result<UniqueFd>::failure(ENOENT);
    if (!relative.empty()) relative += '/';
    relative += c;
  }
  if (relative.empty()) relative = ".";
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  // Links are left to the walk, which knows where they may lead.
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_SYMLINKS;
  const long fd = syscall(SYS_openat2, root.fd, relative.c_str(), &how, sizeof how);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOSYS || err == EPERM) quick_open_missing = true;
    return Result<UniqueFd>::failure(err);
  }
  return success(UniqueFd(static_cast<int>(fd)));
}

void set_quick_open(bool enabled) { quick_open_enabled = enabled; }

std::string host_of(const std::string& root_host, const Place& place) {
  std::string host = root_host.empty() ? std::string("/") : root_host;
  for (const std::string& r : place.real) host = dos_names::join_host(host, r);
  if (!place.is_root()) host = dos_names::join_host(host, place.name);
  for (const std::string& b : place.beyond) host = dos_names::join_host(host, b);
  return host;
}

}  // namespace platform::beneath
