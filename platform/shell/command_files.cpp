// Paths, patterns, copies and trees for the file commands.
#include "platform/shell/command_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/shell/internal_commands.h"
#include "platform/base/base.h"

namespace platform {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

std::string trim_right(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

// The drive number of a DOS path as disk_free counts them (1 = A), or 0
// for the current drive.
int drive_number_of(std::string_view dos_path) {
  return dos_names::has_drive_prefix(dos_path) ? dos_names::drive_of_letter(dos_path[0]) + 1 : 0;
}


// The errno of a failed write. A write that took fewer bytes than it was
// given and set no errno met a full disk, as write(2) reports one.
int write_error() { return errno != 0 ? errno : ENOSPC; }

}  // namespace

PathParts split_path(std::string_view dos_path) {
  const auto sep = dos_path.find_last_of("\\/:");
  if (sep == std::string_view::npos) return {"", std::string(dos_path)};
  return {std::string(dos_path.substr(0, sep + 1)), std::string(dos_path.substr(sep + 1))};
}

std::string join_path(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.empty() && !is_separator(out.back()) && out.back() != ':') out += '\\';
  out += name;
  return out;
}

bool names_directory_only(std::string_view dos_path) {
  if (dos_path.empty()) return false;
  if (is_separator(dos_path.back())) return true;
  return dos_names::is_drive_only(dos_path);
}

bool is_switch(std::string_view word) { return !word.empty() && word.front() == '/'; }

std::vector<std::string> switches_of(std::string_view word) {
  std::vector<std::string> out;
  while (is_switch(word)) {
    const auto next = word.find('/', 1);
    out.emplace_back(word.substr(0, next));
    word = next == std::string_view::npos ? std::string_view() : word.substr(next);
  }
  return out;
}

std::string_view dos_error_text(int error, std::string_view fallback) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EISDIR:
      return "Access denied";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "Insufficient disk space";
    case EROFS:
      return "Write protect error";
    case ENXIO:
      return "Invalid drive";
    case EMEDIUMTYPE:
      return "Invalid disk change";
    default:
      return fallback;
  }
}

std::vector<FoundFile> matching_files(const DosFiles& dos, std::string_view pattern,
                                      std::vector<std::string>* devices) {
  std::vector<FoundFile> files;
  constexpr std::uint8_t not_ordinary = attr::directory | attr::hidden | attr::system;
  for (FoundFile& f : dos.find_files(pattern, devices != nullptr ? attr::system : 0).value) {
    if ((f.attributes & not_ordinary) == 0) {
      files.push_back(std::move(f));
    } else if (devices != nullptr && DosFiles::is_device_name(f.name)) {
      devices->push_back(std::move(f.name));
    }
  }
  return files;
}

int report_device_names(CommandCall& call, const std::string& dir,
                        const std::vector<std::string>& devices) {
  for (const std::string& name : devices) {
    const auto full = call.dos.full_path(join_path(dir, name));
    call.message((full ? *full : name) + " is a device name, not a file");
  }
  return devices.empty() ? 0 : 1;
}

std::vector<std::string> subdirectories(const DosFiles& dos, std::string_view dir) {
  std::vector<std::string> names;
  for (const FoundFile& f : dos.find_files(join_path(dir, "*.*"), attr::directory).value) {
    if ((f.attributes & attr::directory) == 0 || f.name == "." || f.name == "..") continue;
    names.push_back(f.name);
  }
  return names;
}

FolderEntries folder_entries(const DosFiles& dos, std::string_view dir) {
  FolderEntries out;
  constexpr std::uint8_t not_ordinary = attr::directory | attr::hidden | attr::system;
  auto found = dos.find_files(join_path(dir, "*.*"), attr::directory | attr::system);
  for (FoundFile& f : found.value) {
    if ((f.attributes & not_ordinary) == 0) {
      out.files.push_back(std::move(f));
    } else if ((f.attributes & attr::directory) != 0) {
      if (f.name != "." && f.name != "..") out.subdirectories.push_back(std::move(f.name));
    } else if (DosFiles::is_device_name(f.name)) {
      out.devices.push_back(std::move(f.name));
    }
  }
  return out;
}

std::string wildcard_target(std::string_view source_name, std::string_view pattern) {
  const dos_names::Padded source = dos_names::pad_name(source_name);
  const dos_names::Padded wanted = dos_names::pad_name(pattern);
  std::array<char, 11> made{};
  for (std::size_t i = 0; i < made.size(); ++i) made[i] = wanted[i] == '?' ? source[i] : wanted[i];
  const std::string name = trim_right(std::string_view(made.data(), 8));
  const std::string ext = trim_right(std::string_view(made.data() + 8, 3));
  return ext.empty() ? name : name + "." + ext;
}

Result<FilePtr> open_dos_file(const DosFiles& dos, std::string_view dos_path, const char* mode) {
  errno = 0;
  FilePtr f(dos.open(dos_path, mode));
  if (!f) return Result<FilePtr>::failure(errno != 0 ? errno : EIO);
  return success(std::move(f));
}

bool same_file(const DosFiles& dos, std::string_view a, std::string_view b) {
  const auto host_a = dos.host_path(a);
  const auto host_b = dos.host_path(b);
  if (!host_a || !host_b) return false;
  struct stat st_a {};
  struct stat st_b {};
  if (stat(host_a->c_str(), &st_a) != 0 || stat(host_b->c_str(), &st_b) != 0)
    return *host_a == *host_b;
  return st_a.st_dev == st_b.st_dev && st_a.st_ino == st_b.st_ino;
}

bool same_directory(const DosFiles& dos, std::string_view a, std::string_view b) {
  return same_file(dos, join_path(a, "."), join_path(b, "."));
}

std::string ShownNames::of(const DosFiles& dos, const std::string& source, std::string_view name) {
  if (known_) return folder_ + std::string(name);
  const auto full = dos.full_path(source);
  if (!full) return source;
  const auto cut = full->rfind('\\');
  if (cut != std::string::npos && std::string_view(*full).substr(cut + 1) == name) {
    folder_ = full->substr(0, cut + 1);
    known_ = true;
  }
  return *full;
}

namespace {

// How much one step of a copy moves: large enough that the calls cost
// nothing beside the bytes, small enough that a Ctrl+C or an ending signal
// between two steps is seen within a few milliseconds.
constexpr std::size_t step_bytes = 8 * 1024 * 1024;
// Files from this size on have their room taken before the copy.
constexpr std::uint64_t preallocate_min = 1024 * 1024;

enum class Kernel { done, not_here };

// The bytes of in to out inside the kernel (copy_file_range: no copy through
// this process, and a shared extent where the file system has them), as cp
// copies. Only where both are plain files with nothing in their stdio
// buffers: a medium's or a test's own stream has no descriptor. not_here when
// the kernel cannot do it for these two (the copy goes on through read and
// write from where this left off); EINTR for a Ctrl+C.
Result<Kernel> copy_in_kernel(std::FILE* in, std::FILE* out, std::int64_t expected,
                              std::uint64_t& copied, bool& reading) {
  using R = Result<Kernel>;
  const int in_fd = fileno(in);
  const int out_fd = fileno(out);
  // expected < 0: a device, read to its end.
  if (in_fd < 0 || out_fd < 0 || expected < 0) return success(Kernel::not_here);
  if (std::fflush(out) != 0) return R::failure(write_error());
  const auto limit = static_cast<std::uint64_t>(expected);
  // The room for a large file is taken at once, beyond the file's end until
  // the bytes come: the file system then places it in one go instead of
  // block by block as the pages come (a fifth less time for a large copy),
  // and a disk without room says so before the copy.
  if (limit >= preallocate_min) {
    const off_t at = lseek(out_fd, 0, SEEK_CUR);
    if (at >= 0 && fallocate(out_fd, FALLOC_FL_KEEP_SIZE, at, static_cast<off_t>(limit)) != 0 &&
        (errno == ENOSPC || errno == EDQUOT))
      return R::failure(errno);
  }
  while (copied < limit) {
    if (long_work_tick()) return R::failure(EINTR);
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(step_bytes, limit - copied));
    const ssize_t n = copy_file_range(in_fd, nullptr, out_fd, nullptr, want, 0);
    if (n < 0) {
      const int e = errno;
      if (e == EXDEV || e == EINVAL || e == ENOSYS || e == EOPNOTSUPP || e == EBADF ||
          e == ETXTBSY || e == EPERM)
        return success(Kernel::not_here);
      reading = e == EIO;
      return R::failure(e);
    }
    if (n == 0) {
      // The end came early: the file was cut while it was read.
      reading = true;
      return R::failure(EIO);
    }
    copied += static_cast<std::uint64_t>(n);
  }
  return success(Kernel::done);
}

// One source's bytes to the end of out: all of them, as many as its length
// said at the start (expected; -1 for a device, read to its end). EINTR
// for a Ctrl+C, or the errno of the failure; `reading` tells which side
// failed.
Result<void> copy_stream(std::FILE* in, std::FILE* out, std::int64_t expected, bool& reading) {
  using R = Result<void>;
  std::uint64_t copied = 0;
  const auto kernel = copy_in_kernel(in, out, expected, copied, reading);
  if (!kernel) return R::failure(kernel.error);
  if (*kernel == Kernel::done) return success();
  // Through this process, in pieces of up to 256 KiB (no larger than the
  // file); stdio passes a read or write this large straight to the
  // descriptor.
  constexpr std::int64_t piece_max = 256 * 1024;
  std::vector<char> buffer(static_cast<std::size_t>(
      expected < 0 ? piece_max : std::clamp<std::int64_t>(expected, 1, piece_max)));
  const auto limit = static_cast<std::uint64_t>(expected);
  for (;;) {
    if (long_work_tick()) return R::failure(EINTR);
    std::size_t want = buffer.size();
    if (expected >= 0) {
      if (copied == limit) return success();
      want = static_cast<std::size_t>(std::min<std::uint64_t>(want, limit - copied));
    }
    errno = 0;
    const std::size_t n = std::fread(buffer.data(), 1, want, in);
    const int read_errno = errno;
    if (n > 0) {
      errno = 0;
      if (std::fwrite(buffer.data(), 1, n, out) != n) {
        reading = false;
        return R::failure(write_error());
      }
      copied += n;
    }
    if (n < want) {
      if (std::ferror(in)) {
        reading = true;
        return R::failure(read_errno != 0 ? read_errno : EIO);
      }
      // The end came early: the file was cut while it was read, and a
      // copy of what is left would pass for the whole file.
      if (expected >= 0 && copied != limit) {
        reading = true;
        return R::failure(EIO);
      }
      return success();
    }
  }
}

}  // namespace

namespace {

// Where a text file ends: its first Ctrl+Z, or its length. The file is
// read through once and put back at its start; a read error leaves the
// length, for the copy to meet the error itself.
std::int64_t text_end(std::FILE* in, std::int64_t length) {
  std::array<char, 16 * 1024> buffer{};
  std::int64_t at = 0;
  for (;;) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
    const auto z = std::find(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n), '\x1A');
    if (z != buffer.begin() + static_cast<std::ptrdiff_t>(n)) {
      at += z - buffer.begin();
      break;
    }
    at += static_cast<std::int64_t>(n);
    if (n < buffer.size()) {
      if (std::ferror(in)) at = length;
      break;
    }
  }
  std::clearerr(in);
  if (std::fseek(in, 0, SEEK_SET) != 0) return length;
  return length < 0 ? at : std::min(at, length);
}

}  // namespace

std::string files_copied_line(int count) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%9d File(s) copied", count);
  return text.data();
}

bool CopyRoom::fits(const DosFiles& dos, std::string_view target, std::uint64_t needed,
                    std::uint64_t replaced) {
  const int drive = drive_number_of(target);
  if (known_ && drive == drive_ && needed <= left_ + replaced) return true;
  known_ = false;
  const Result<DiskFree> df = dos.disk_free(drive);
  if (!df) return true;
  known_ = true;
  drive_ = drive;
  left_ = static_cast<std::uint64_t>(df->free_clusters) * df->sectors_per_cluster *
          df->bytes_per_sector;
  return df->free_clusters == 0xFFFF || needed <= left_ + replaced;
}

void CopyRoom::used(std::uint64_t written, std::uint64_t replaced) {
  const std::uint64_t had = left_ + replaced;
  left_ = had > written ? had - written : 0;
}

CopyOutcome copy_file_bytes(const DosFiles& dos, const std::vector<std::string>& sources,
                            const std::string& target, bool append, const CopyText* text,
                            CopyRoom* room) {
  std::vector<std::string> reads;
  if (append) reads.push_back(target);
  reads.insert(reads.end(), sources.begin(), sources.end());

  std::uint64_t needed = 0;
  // Every source is opened before the target's new file is made. The first
  // ones stay open for the copy (a COPY has one source); a join of many
  // files would otherwise hold a descriptor for each, and the rest are
  // opened again in their turn. An open plain file tells its own status.
  constexpr std::size_t kept_open = 16;
  std::vector<FilePtr> opened;
  std::vector<FileStatus> status;
  for (const std::string& s : reads) {
    std::optional<FileStatus> seen;
    errno = 0;
    FilePtr in(dos.open_with_status(s, seen));
    if (!in) return {errno != 0 ? errno : EIO, {}};
    if (seen) {
      status.push_back(*seen);
    } else {
      const Result<FileStatus> named = dos.file_status(s);
      if (!named) return {named.error, {}};
      status.push_back(*named);
    }
    if (!status.back().device) needed += static_cast<std::uint64_t>(status.back().length);
    if (opened.size() < kept_open) opened.push_back(std::move(in));
  }
  // A device (NUL, CON, PRN) takes no room on a disk.
  const bool device = DosFiles::is_device_name(target);
  if (text != nullptr && text->target_as_text) ++needed;  // the Ctrl+Z

  const bool one_file = sources.size() == 1 && !append && !status.front().device;
  Result<ReplacementFile> out =
      dos.open_replacement(target, one_file ? status.front().mode : 0666);
  if (!out) return {out.error, {}};
  // An existing target gives its space back once it is replaced.
  CopyRoom own_room;
  if (room == nullptr) room = &own_room;
  const auto replaced = static_cast<std::uint64_t>(out->replaced_length());
  if (!device && !room->fits(dos, target, needed, replaced)) return {ENOSPC, {}};
  for (std::size_t k = 0; k < reads.size(); ++k) {
    auto in =
        k < opened.size() ? success(std::move(opened[k])) : open_dos_file(dos, reads[k], "rb");
    if (!in) return {in.error, {}};
    bool reading = false;
    std::int64_t expected = status[k].device ? -1 : status[k].length;
    if (text != nullptr && k < text->read_as_text.size() && text->read_as_text[k] &&
        !status[k].device)
      expected = text_end(in->get(), expected);
    if (const auto copied = copy_stream(in->get(), out->file(), expected, reading); !copied)
      return {copied.error, reading ? reads[k] : std::string()};
  }
  if (text != nullptr && text->target_as_text) {
    errno = 0;
    if (std::fputc(0x1A, out->file()) == EOF) return {write_error(), {}};
  }
  // A copy of one file keeps its date and time, as DOS keeps them; a
  // joined file is new.
  if (one_file) out->keep_times(status.front().accessed, status.front().modified);
  if (const auto committed = out->commit(); !committed) return {committed.error, {}};
  if (!device) room->used(needed, replaced);
  return {};
}

std::string copy_failure_text(const DosFiles& dos, const CopyOutcome& outcome) {
  if (outcome.error == 0 || outcome.error == EINTR) return {};
  if (!outcome.unread.empty()) {
    const auto full = dos.full_path(outcome.unread);
    const char drive = full && !full->empty() ? (*full)[0] : 'A';
    return std::string("Read fault error reading drive ") + drive;
  }
  return std::string(dos_error_text(outcome.error, "File creation error"));
}

Result<void> make_directory_tree(const DosFiles& dos, std::string_view dos_path) {
  const auto full = dos.full_path(dos_path);
  if (!full) return Result<void>::failure(full.error);
  // "C:\" and then each component in turn.
  std::size_t at = 3;
  while (at <= full->size()) {
    std::size_t end = full->find('\\', at);
    if (end == std::string::npos) end = full->size();
    if (end > at) {
      const std::string prefix = full->substr(0, end);
      // A name that is there and no directory refuses the new one.
      if (!dos.is_directory(prefix)) {
        if (auto made = dos.make_directory(prefix); !made)
          return Result<void>::failure(made.error == EEXIST ? ENOTDIR : made.error);
      }
    }
    at = end + 1;
  }
  return success();
}

}  // namespace platform
