#include "platform/dos/dos_media.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/base/base.h"
#include "platform/dos/dos_left_behind.h"

namespace platform::media {

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kib = 1024;

std::uint16_t u16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Reads size bytes at offset; fewer at the end of the file.
std::size_t read_at(int fd, std::uint64_t offset, unsigned char* out, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = pread(fd, out + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return std::string(s);
}

std::string size_text(std::uint64_t bytes) {
  std::string out = std::to_string(bytes) + " bytes";
  if (bytes % kib == 0) out += " (" + std::to_string(bytes / kib) + " KiB)";
  return out;
}

// What a FAT boot sector tells: where the file system lies in the file, how
// long it is, its root folder (FAT12/16) and its label.
struct FatVolume {
  std::uint64_t offset = 0;  // of the boot sector in the file
  std::uint64_t bytes = 0;   // the file system's length
  bool root_empty = false;   // no file or folder in the root (FAT12/16)
  std::string label;
};

// A boot sector with a sane BIOS parameter block, or nullopt.
std::optional<FatVolume> fat_at(int fd, std::uint64_t offset) {
  std::array<unsigned char, 512> b{};
  if (read_at(fd, offset, b.data(), b.size()) < b.size()) return std::nullopt;
  if (b[0] != 0xEB && b[0] != 0xE9) return std::nullopt;
  const unsigned bytes_per_sector = u16(&b[11]);
  const unsigned per_cluster = b[13];
  const unsigned reserved = u16(&b[14]);
  const unsigned fats = b[16];
  const unsigned root_entries = u16(&b[17]);
  const std::uint64_t sectors = u16(&b[19]) != 0 ? u16(&b[19]) : u32(&b[32]);
  const unsigned media = b[21];
  const std::uint64_t fat_sectors = u16(&b[22]) != 0 ? u16(&b[22]) : u32(&b[36]);
  const bool sector_ok = bytes_per_sector == 512 || bytes_per_sector == 1024 ||
                         bytes_per_sector == 2048 || bytes_per_sector == 4096;
  const bool cluster_ok = per_cluster != 0 && (per_cluster & (per_cluster - 1)) == 0;
  if (!sector_ok || !cluster_ok || reserved == 0 || fats == 0 || fats > 4 || sectors == 0 ||
      fat_sectors == 0 || (media < 0xF0 && media != 0))
    return std::nullopt;
  const std::uint64_t root_at = reserved + fats * fat_sectors;
  if (root_at >= sectors) return std::nullopt;

  FatVolume v;
  v.offset = offset;
  v.bytes = sectors * bytes_per_sector;
  const bool fat32 = u16(&b[22]) == 0;
  if (!fat32 && b[38] == 0x29) v.label = trimmed(std::string_view(reinterpret_cast<char*>(&b[43]), 11));
  if (fat32 && b[66] == 0x29) v.label = trimmed(std::string_view(reinterpret_cast<char*>(&b[71]), 11));
  if (fat32) return v;
  // The root folder of FAT12/16: its label entry is the volume's label; an
  // empty root means an empty disk (mcopy finds no "*" there).
  std::vector<unsigned char> root(static_cast<std::size_t>(root_entries) * 32);
  const std::size_t got =
      read_at(fd, offset + root_at * bytes_per_sector, root.data(), root.size());
  v.root_empty = true;
  for (std::size_t at = 0; at + 32 <= got; at += 32) {
    const unsigned char* e = &root[at];
    if (e[0] == 0) break;
    if (e[0] == 0xE5 || e[11] == 0x0F) continue;  // deleted, long-name part
    if ((e[11] & 0x08) != 0) {
      v.label = trimmed(std::string_view(reinterpret_cast<const char*>(e), 11));
      continue;
    }
    v.root_empty = false;
  }
  if (v.label == "NO NAME") v.label.clear();
  return v;
}

// A FAT file system at the start of the file, or in the first FAT partition
// of a hard disk's partition table.
std::optional<FatVolume> find_fat(int fd) {
  if (auto v = fat_at(fd, 0)) return v;
  std::array<unsigned char, 512> mbr{};
  if (read_at(fd, 0, mbr.data(), mbr.size()) < mbr.size()) return std::nullopt;
  if (mbr[510] != 0x55 || mbr[511] != 0xAA) return std::nullopt;
  for (int i = 0; i < 4; ++i) {
    const unsigned char* p = &mbr[446 + 16 * i];
    const unsigned type = p[4];
    if (type != 0x01 && type != 0x04 && type != 0x06 && type != 0x0B && type != 0x0C &&
        type != 0x0E)
      continue;
    if (auto v = fat_at(fd, static_cast<std::uint64_t>(u32(p + 8)) * 512)) return v;
  }
  return std::nullopt;
}

struct IsoVolume {
  std::uint64_t bytes = 0;
  std::string label;
};

// The primary volume descriptor of an ISO 9660 image.
std::optional<IsoVolume> find_iso(int fd) {
  constexpr std::uint64_t first = 16 * 2048;
  for (std::uint64_t at = first; at < first + 32 * 2048; at += 2048) {
    std::array<unsigned char, 2048> d{};
    if (read_at(fd, at, d.data(), d.size()) < d.size()) return std::nullopt;
    if (std::memcmp(&d[1], "CD001", 5) != 0) return std::nullopt;
    if (d[0] == 255) return std::nullopt;  // the set's end, no primary one
    if (d[0] != 1) continue;
    IsoVolume v;
    v.bytes = static_cast<std::uint64_t>(u32(&d[80])) * u16(&d[128]);
    v.label = trimmed(std::string_view(reinterpret_cast<char*>(&d[40]), 32));
    if (v.label.size() > 11) v.label.resize(11);
    return v;
  }
  return std::nullopt;
}

// Where a zip archive's directory ends, as its end record says (the
// record's own end), or nullopt when the file holds no end record: a zip is
// read from its directory at the end, so one cut short has none.
std::optional<std::uint64_t> zip_end(int fd, std::uint64_t length) {
  constexpr std::uint64_t record = 22;
  const std::uint64_t span = std::min<std::uint64_t>(length, record + 65535);
  std::vector<unsigned char> tail(static_cast<std::size_t>(span));
  const std::uint64_t from = length - span;
  if (read_at(fd, from, tail.data(), tail.size()) < tail.size()) return std::nullopt;
  for (std::size_t at = tail.size() >= record ? tail.size() - record + 1 : 0; at-- > 0;) {
    const unsigned char* r = &tail[at];
    if (r[0] != 'P' || r[1] != 'K' || r[2] != 5 || r[3] != 6) continue;
    const std::uint64_t directory_end = static_cast<std::uint64_t>(u32(r + 16)) + u32(r + 12);
    return std::max<std::uint64_t>(directory_end, from + at + record);
  }
  return std::nullopt;
}

bool is_zip(int fd) {
  std::array<unsigned char, 4> m{};
  if (read_at(fd, 0, m.data(), m.size()) < m.size()) return false;
  return m[0] == 'P' && m[1] == 'K' &&
         ((m[2] == 3 && m[3] == 4) || (m[2] == 5 && m[3] == 6));
}

constexpr std::string_view private_prefix = "winlib-disk-";

// A private folder: root/ (0700, the run's process id in its name) with
// the drive's folder disk/ in it and the file owner, which holds the
// process id of the run.
Outcome<std::string> make_private_root() {
  using R = Outcome<std::string>;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = (tmp != nullptr && *tmp == '/' ? std::string(tmp) : std::string("/tmp"));
  while (pattern.size() > 1 && pattern.back() == '/') pattern.pop_back();
  remove_left_behind(pattern, private_prefix, "owner");
  pattern = private_folder_pattern(pattern, private_prefix);
  if (mkdtemp(pattern.data()) == nullptr) {
    return R::failure(std::string("cannot be taken out: no private folder for its files: ") +
                      std::strerror(errno));
  }
  private_folder_made(pattern);
  const std::string pid = std::to_string(getpid()) + "\n";
  UniqueFd owner(open((pattern + "/owner").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!owner || write(owner.get(), pid.data(), pid.size()) != static_cast<ssize_t>(pid.size()) ||
      mkdir((pattern + "/disk").c_str(), 0700) != 0) {
    std::string why = std::string("cannot be taken out: no private folder for its files: ") +
                      std::strerror(errno);
    fs::remove_all(pattern);
    return R::failure(std::move(why));
  }
  return accepted(std::move(pattern));
}

// Runs a program with an argument vector and the environment given, its
// standard error kept (the first 4 KiB). The exit status, or -1.
int run_tool(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             std::string& errors) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
  UniqueFd reader(pipe_fds[0]);
  UniqueFd writer(pipe_fds[1]);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, writer.get(), STDERR_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  writer.reset();
  if (rc != 0) {
    errors = std::string(argv[0]) + " cannot be run: " + std::strerror(rc);
    return -1;
  }
  std::array<char, 512> buffer{};
  for (;;) {
    const ssize_t n = read(reader.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (errors.size() < 4 * kib) errors.append(buffer.data(), static_cast<std::size_t>(n));
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The first line of a tool's complaint.
std::string first_line(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  return line.empty() ? std::string("no reason given") : line;
}

// The files of a FAT file system, copied out by mtools with their dates;
// names come out in UTF-8 from code page 437.
std::string take_out_fat(const std::string& path, const Probe& v, const std::string& root) {
  if (v.fat_root_empty) return {};
  const std::string rc_file = root + "/mtoolsrc";
  {
    UniqueFd rc(open(rc_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    constexpr std::string_view settings = "default_codepage=437\n";
    if (!rc || write(rc.get(), settings.data(), settings.size()) !=
                   static_cast<ssize_t>(settings.size()))
      return std::string("cannot be taken out: the settings of mtools cannot be written: ") +
             std::strerror(errno);
  }
  std::string image = path;
  if (v.fat_offset != 0) image += "@@" + std::to_string(v.fat_offset);
  const char* host_path = std::getenv("PATH");
  const std::vector<std::string> env = {
      "MTOOLS_SKIP_CHECK=1", "MTOOLSRC=" + rc_file, "LC_ALL=C.UTF-8",
      std::string("PATH=") + (host_path != nullptr ? host_path : "/usr/bin:/bin")};
  std::string errors;
  const int status = run_tool(
      {"mcopy", "-s", "-m", "-n", "-p", "-i", image, "::/*", root + "/disk/"}, env, errors);
  unlink(rc_file.c_str());
  if (status == 0) return {};
  if (status < 0 && errors.find("cannot be run") != std::string::npos)
    return "cannot be read: " + errors + " (the Debian package mtools reads FAT images)";
  return "could not be copied out: mcopy says " + first_line(errors);
}

// libarchive, loaded when an ISO 9660 image or a zip archive is first read,
// so that the programs start on machines without it.
struct ArchiveCalls {
  decltype(&archive_read_new) read_new = nullptr;
  decltype(&archive_read_support_format_iso9660) support_iso9660 = nullptr;
  decltype(&archive_read_support_format_zip) support_zip = nullptr;
  decltype(&archive_read_open_filename) open_filename = nullptr;
  decltype(&archive_read_next_header) next_header = nullptr;
  decltype(&archive_read_data_block) data_block = nullptr;
  decltype(&archive_read_free) read_free = nullptr;
  decltype(&archive_error_string) error_string = nullptr;
  decltype(&archive_entry_pathname) pathname = nullptr;
  decltype(&archive_entry_pathname_utf8) pathname_utf8 = nullptr;
  decltype(&archive_entry_hardlink) hardlink = nullptr;
  decltype(&archive_entry_filetype) filetype = nullptr;
  decltype(&archive_entry_mtime) mtime = nullptr;
  decltype(&archive_entry_mtime_nsec) mtime_nsec = nullptr;
  decltype(&archive_entry_mtime_is_set) mtime_is_set = nullptr;
  decltype(&archive_entry_perm) perm = nullptr;
};

Outcome<const ArchiveCalls*> archive_calls() {
  static ArchiveCalls calls;
  static const Outcome<void> loaded = load_library(
      "libarchive.so.13",
      {{"archive_read_new", calls.read_new},
       {"archive_read_support_format_iso9660", calls.support_iso9660},
       {"archive_read_support_format_zip", calls.support_zip},
       {"archive_read_open_filename", calls.open_filename},
       {"archive_read_next_header", calls.next_header},
       {"archive_read_data_block", calls.data_block},
       {"archive_read_free", calls.read_free},
       {"archive_error_string", calls.error_string},
       {"archive_entry_pathname", calls.pathname},
       {"archive_entry_pathname_utf8", calls.pathname_utf8},
       {"archive_entry_hardlink", calls.hardlink},
       {"archive_entry_filetype", calls.filetype},
       {"archive_entry_mtime", calls.mtime},
       {"archive_entry_mtime_nsec", calls.mtime_nsec},
       {"archive_entry_mtime_is_set", calls.mtime_is_set},
       {"archive_entry_perm", calls.perm}},
      {.not_loaded = "cannot be read: ISO 9660 images and zip archives need libarchive13 (",
       .after_reason = ")",
       .lacks_calls = "cannot be read: libarchive.so.13 lacks the calls of libarchive 3"});
  if (!loaded) return Outcome<const ArchiveCalls*>::failure(loaded.error);
  return accepted<const ArchiveCalls*>(&calls);
}

// The components of a name in an archive, or nullopt for one that would
// leave the folder (absolute, "..") or names nothing.
std::optional<std::vector<std::string>> safe_components(std::string_view name) {
  if (name.empty() || name.front() == '/') return std::nullopt;
  std::vector<std::string> parts;
  while (!name.empty()) {
    const auto slash = name.find('/');
    const std::string_view part = name.substr(0, slash);
    name = slash == std::string_view::npos ? std::string_view() : name.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;
    parts.emplace_back(part);
  }
  if (parts.empty()) return std::nullopt;
  return parts;
}

// The folder of a file below root, made as needed; its descriptor.
UniqueFd folder_for(int root, const std::vector<std::string>& parts, std::size_t count) {
  UniqueFd at(fcntl(root, F_DUPFD_CLOEXEC, 0));
  for (std::size_t i = 0; i < count && at; ++i) {
    if (mkdirat(at.get(), parts[i].c_str(), 0700) != 0 && errno != EEXIST) return UniqueFd();
    at.reset(openat(at.get(), parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  return at;
}

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

// The files and folders of an ISO 9660 image or a zip archive, written below
// root with their dates. Links, devices and names that leave the folder are
// no part of a DOS disk and are refused.
std::string take_out_archive(const std::string& path, Kind kind, const std::string& root) {
  const auto calls = archive_calls();
  if (!calls) return calls.error;
  const ArchiveCalls* ar = *calls;
  archive* a = ar->read_new();
  if (a == nullptr) return "cannot be read: libarchive cannot start a reader";
  struct Freer {
    const ArchiveCalls* ar;
    archive* a;
    ~Freer() { ar->read_free(a); }
  } freer{ar, a};
  if (kind == Kind::iso9660) {
    ar->support_iso9660(a);
  } else {
    ar->support_zip(a);
  }
  const auto said = [&](const char* what) {
    const char* why = ar->error_string(a);
    return std::string(what) + ": " + (why != nullptr ? why : "no reason given");
  };
  if (ar->open_filename(a, path.c_str(), 64 * kib) != ARCHIVE_OK) return said("cannot be opened");
  UniqueFd top(open((root + "/disk").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!top) return std::string("cannot be taken out: its private folder cannot be opened: ") + std::strerror(errno);

  archive_entry* entry = nullptr;
  for (;;) {
    // An ending signal stops a long read; the caller's start ends the run.
    if (pending_signal_number() != 0) return "was not read to its end: the run was ended";
    const int r = ar->next_header(a, &entry);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return said("cannot be read");
    const char* name = ar->pathname_utf8(entry);
    if (name == nullptr) name = ar->pathname(entry);
    if (name == nullptr) return "holds an entry without a name";
    const auto parts = safe_components(name);
    if (!parts) {
      if (std::string_view(name) == "." || std::string_view(name) == "./") continue;
      return std::string("holds a name that leads out of the disk: ") + name;
    }
    const unsigned type = ar->filetype(entry);
    const char* link = ar->hardlink(entry);
    if (type == AE_IFDIR) {
      if (!folder_for(top.get(), *parts, parts->size()))
        return "cannot be taken out: the folder " + join(*parts) + ": " + std::strerror(errno);
      continue;
    }
    UniqueFd folder = folder_for(top.get(), *parts, parts->size() - 1);
    if (!folder)
      return "cannot be taken out: the folder of " + join(*parts) + ": " + std::strerror(errno);
    const std::string& leaf = parts->back();
    if (link != nullptr) {
      // The same file under a second name: a copy of the one taken out.
      const auto target = safe_components(link);
      if (!target) return std::string("holds a link that leads out of the disk: ") + link;
      if (linkat(top.get(), join(*target).c_str(), folder.get(), leaf.c_str(), 0) != 0)
        return "cannot be taken out: " + join(*parts) + ": " + std::strerror(errno);
      continue;
    }
    if (type != AE_IFREG) return "holds " + join(*parts) + ", which is neither a file nor a folder";
    const mode_t mode = (ar->perm(entry) & 0755) | 0600;
    UniqueFd out(openat(folder.get(), leaf.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!out) return "cannot be taken out: " + join(*parts) + ": " + std::strerror(errno);
    for (;;) {
      const void* block = nullptr;
      std::size_t size = 0;
      la_int64_t offset = 0;
      const int d = ar->data_block(a, &block, &size, &offset);
      if (d == ARCHIVE_EOF) break;
      if (d != ARCHIVE_OK && d != ARCHIVE_WARN) return said(("cannot read " + join(*parts)).c_str());
      const auto* bytes = static_cast<const char*>(block);
      for (std::size_t done = 0; done < size;) {
        const ssize_t n = pwrite(out.get(), bytes + done, size - done,
                                 static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return "cannot be taken out: " + join(*parts) + ": " + std::strerror(errno);
        done += static_cast<std::size_t>(n);
      }
      if (pending_signal_number() != 0) return "was not read to its end: the run was ended";
    }
    if (ar->mtime_is_set(entry) != 0) {
      const timespec times[2] = {{0, UTIME_OMIT},
                                 {static_cast<time_t>(ar->mtime(entry)), ar->mtime_nsec(entry)}};
      futimens(out.get(), times);
    }
  }
  return {};
}

}  // namespace

Probe probe(int fd, std::uint64_t length) {
  Probe out;
  std::uint64_t needs = 0;
  std::string what;
  if (auto iso = find_iso(fd)) {
    out.kind = Kind::iso9660;
    needs = iso->bytes;
    out.label = iso->label;
    what = "its ISO 9660 volume";
  } else if (auto fat = find_fat(fd)) {
    out.kind = Kind::fat;
    out.fat_offset = fat->offset;
    out.fat_root_empty = fat->root_empty;
    needs = fat->offset + fat->bytes;
    out.label = fat->label;
    what = "its FAT boot sector";
  } else if (is_zip(fd)) {
    out.kind = Kind::zip;
    const auto end = zip_end(fd, length);
    if (!end) {
      out.error = "is cut short: its zip archive has no directory at its end";
      return out;
    }
    needs = *end;
    what = "its zip directory";
  } else {
    out.error = length == 0 ? "is empty: it holds no disk image"
                            : "is not a disk image: it holds no FAT boot sector, no ISO 9660 "
                              "volume and no zip archive";
    return out;
  }
  if (needs > length) {
    out.error = "is cut short: " + what + " gives a disk of " + size_text(needs) +
                ", the file holds " + size_text(length);
  }
  return out;
}

TakenOut take_out(const std::string& path) {
  TakenOut out;
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) {
    out.error = std::string("cannot be read: ") + std::strerror(errno);
    return out;
  }
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    out.error = "is neither a folder nor a disk image";
    return out;
  }
  const Probe found = probe(fd.get(), static_cast<std::uint64_t>(st.st_size));
  if (!found.error.empty()) {
    out.error = found.error;
    return out;
  }
  out.label = found.label;
  const auto root = make_private_root();
  if (!root) {
    out.error = root.error;
    return out;
  }
  const std::string error = found.kind == Kind::fat ? take_out_fat(path, found, *root)
                                                    : take_out_archive(path, found.kind, *root);
  if (!error.empty()) {
    remove_taken_out(*root);
    out.error = error;
    return out;
  }
  out.private_root = *root;
  out.folder = *root + "/disk";
  return out;
}

void remove_taken_out(const std::string& private_root) {
  if (private_root.empty()) return;
  std::error_code ec;
  fs::remove_all(private_root, ec);
}

}  // namespace platform::media
