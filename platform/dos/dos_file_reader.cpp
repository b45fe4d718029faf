// A file read at offsets again and again, held open while it stays the
// file its DOS path names (see DosFileReader in dos_files.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/dos/dos_files.h"

namespace platform {

namespace {

// A file changed this recently (ns) may change again within the same tick
// of the clock that stamps it, leaving its size and times as they were; the
// folder cache uses the same margin for folders.
constexpr std::int64_t racy_ns = 20'000'000;

std::int64_t ns_of(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// How long a look at the file stands for changes from outside the run while
// the caller vouches for its own (ns).
constexpr std::int64_t trusted_ns = 10'000'000;

std::int64_t coarse_now_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return ns_of(now);
}

bool is_settled(const struct stat& st) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return ns_of(now) - ns_of(st.st_ctim) >= racy_ns && ns_of(now) - ns_of(st.st_mtim) >= racy_ns;
}

}  // namespace

// Keep::block reads this much at a time, from a multiple of its half, so
// that any read of up to half of it that starts inside the first half fits.
constexpr std::size_t kept_block_size = 8192;

DosFileReader::DosFileReader(const DosFiles& dos, std::string dos_path, Keep keep)
    : dos_(dos), path_(std::move(dos_path)), keep_(keep) {}

DosFileReader::~DosFileReader() {
  if (fd_ >= 0) ::close(fd_);
}

// The first read of an open file stamps its access time as any read does;
// the reads after it are of the same file, to which that stamp already
// holds, and leave it alone: the stamp would cost each line of a script a
// fifth of its read. Only the file's owner may ask this, so on another's
// file every read goes on stamping.
void DosFileReader::stop_stamping_access() {
  quiet_ = true;
  const int flags = fcntl(fd_, F_GETFL);
  if (flags >= 0) fcntl(fd_, F_SETFL, flags | O_NOATIME);
}

Result<void> DosFileReader::check() {
  const auto seen_of = [](const struct stat& st) {
    return Seen{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                static_cast<std::uint64_t>(st.st_nlink), static_cast<std::int64_t>(st.st_size),
                ns_of(st.st_mtim), ns_of(st.st_ctim)};
  };
  if (fd_ >= 0 && settled_ && trusted_ && coarse_now_ns() - looked_ns_ < trusted_ns)
    return success();
  struct stat st {};
  // Nothing has happened to the open file: no write, rename, link or
  // unlink, each of which would have moved its change time. So the path
  // still leads to it.
  looked_ns_ = coarse_now_ns();
  if (fd_ >= 0 && settled_ && fstat(fd_, &st) == 0 && seen_of(st) == seen_) return success();

  errno = 0;
  std::FILE* file = dos_.open(path_, "rb");
  if (file == nullptr) {
    const int err = errno != 0 ? errno : EIO;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ++version_;
    return Result<void>::failure(err);
  }
  const int from = fileno(file);
  if (from < 0) {
    // A device (NUL, CON): opened anew for every read.
    std::fclose(file);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ++version_;
    return success();
  }
  const int fd = fcntl(from, F_DUPFD_CLOEXEC, 0);
  const int dup_error = errno;
  std::fclose(file);
  if (fd < 0 || fstat(fd, &st) != 0) {
    const int err = fd < 0 ? dup_error : errno;
    if (fd >= 0) ::close(fd);
    return Result<void>::failure(err);
  }
  const Seen now = seen_of(st);
  if (fd_ < 0 || now != seen_ || !settled_) ++version_;
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  quiet_ = false;
  seen_ = now;
  settled_ = is_settled(st);
  return success();
}

Result<std::size_t> DosFileReader::read(char* buffer, std::size_t size, std::int64_t offset) {
  using R = Result<std::size_t>;
  if (offset < 0) return R::failure(EINVAL);
  if (const auto checked = check(); !checked) return R::failure(checked.error);
  if (fd_ < 0) {
    std::FILE* file = dos_.open(path_, "rb");
    if (file == nullptr) return R::failure(errno != 0 ? errno : EIO);
    std::size_t got = 0;
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0)
      got = std::fread(buffer, 1, size, file);
    std::fclose(file);
    return success(got);
  }
  const auto read_at = [this](char* into, std::size_t want, std::int64_t at) -> R {
    std::size_t got = 0;
    while (got < want) {
      const ssize_t n = pread(fd_, into + got, want - got, at + static_cast<std::int64_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return R::failure(errno);
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (!quiet_) stop_stamping_access();
    return success(got);
  };
  if (keep_ == Keep::nothing || size > kept_block_size / 2) return read_at(buffer, size, offset);
  // The kept bytes, when the file is as it was when they were read: the
  // block holds the request, or the request runs into the end of the file
  // that the block reached.
  const auto in_block = [&] {
    if (!block_valid_ || block_of_ != version_ || offset < block_at_) return false;
    const auto end = block_at_ + static_cast<std::int64_t>(block_.size());
    return offset + static_cast<std::int64_t>(size) <= end || block_.size() < kept_block_size;
  };
  if (!in_block()) {
    block_valid_ = false;
    block_.resize(kept_block_size);
    const std::int64_t at = offset - offset % static_cast<std::int64_t>(kept_block_size / 2);
    const auto got = read_at(block_.data(), block_.size(), at);
    if (!got) return got;
    block_.resize(*got);
    block_at_ = at;
    block_of_ = version_;
    block_valid_ = true;
  }
  const auto from = offset - block_at_;
  const auto end = static_cast<std::int64_t>(block_.size());
  const std::size_t n = from >= end ? 0 : std::min(size, static_cast<std::size_t>(end - from));
  std::copy_n(block_.data() + from, n, buffer);
  return success(n);
}

Result<std::uint64_t> DosFileReader::version() {
  if (const auto checked = check(); !checked) return Result<std::uint64_t>::failure(checked.error);
  return success(version_);
}

}  // namespace platform
