#include "platform/dos/dos_stdio_files.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <string_view>

namespace platform::streams {

namespace {

constexpr char ctrl_z = 0x1A;

std::FILE* unbuffered(std::FILE* f) {
  if (f != nullptr) std::setvbuf(f, nullptr, _IONBF, 0);
  return f;
}

// Moves the descriptor as the cookie's seek asks, answering where it went.
int seek_descriptor(int fd, off64_t* offset, int whence) {
  const off64_t at = ::lseek64(fd, *offset, whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

// The close of a cookie that holds its descriptor in `fd`.
template <class Cookie>
int close_descriptor_cookie(void* cookie) {
  auto* c = static_cast<Cookie*>(cookie);
  const int r = ::close(c->fd);
  delete c;
  return r;
}

// The file of a read-only medium.
ssize_t medium_read(void* cookie, char* buffer, std::size_t size) {
  const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(cookie));
  return ::read(fd, buffer, size);
}
// A cookie's write answers 0, never -1, for a failure: stdio takes a
// negative count as bytes written.
ssize_t medium_write(void*, const char*, std::size_t) {
  errno = EROFS;
  return 0;
}
int medium_seek(void* cookie, off64_t* offset, int whence) {
  return seek_descriptor(static_cast<int>(reinterpret_cast<std::intptr_t>(cookie)), offset, whence);
}
int medium_close(void* cookie) {
  return ::close(static_cast<int>(reinterpret_cast<std::intptr_t>(cookie)));
}

struct OnDisk {
  int fd;
  std::shared_ptr<const int> in_drive;
  int disk;
  bool read_only;
  bool changed() const { return *in_drive != disk; }
};
ssize_t on_disk_read(void* cookie, char* buffer, std::size_t size) {
  const OnDisk& d = *static_cast<OnDisk*>(cookie);
  if (d.changed()) {
    errno = EMEDIUMTYPE;
    return -1;
  }
  return ::read(d.fd, buffer, size);
}
ssize_t on_disk_write(void* cookie, const char* buffer, std::size_t size) {
  const OnDisk& d = *static_cast<OnDisk*>(cookie);
  if (d.changed() || d.read_only) {
    errno = d.changed() ? EMEDIUMTYPE : EROFS;
    return 0;
  }
  const ssize_t written = ::write(d.fd, buffer, size);
  return written < 0 ? 0 : written;
}
int on_disk_seek(void* cookie, off64_t* offset, int whence) {
  const OnDisk& d = *static_cast<OnDisk*>(cookie);
  if (d.changed()) {
    errno = EMEDIUMTYPE;
    return -1;
  }
  return seek_descriptor(d.fd, offset, whence);
}

struct Limited {
  int fd;
  std::shared_ptr<std::uint64_t> room;
};
ssize_t limited_read(void* cookie, char* buffer, std::size_t size) {
  return ::read(static_cast<Limited*>(cookie)->fd, buffer, size);
}
ssize_t limited_write(void* cookie, const char* buffer, std::size_t size) {
  Limited& l = *static_cast<Limited*>(cookie);
  if (*l.room == 0) {
    errno = ENOSPC;
    return 0;
  }
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, *l.room));
  const ssize_t written = ::write(l.fd, buffer, n);
  if (written <= 0) return 0;
  *l.room -= static_cast<std::uint64_t>(written);
  return written;
}
int limited_seek(void* cookie, off64_t* offset, int whence) {
  return seek_descriptor(static_cast<Limited*>(cookie)->fd, offset, whence);
}

struct Failing {
  int fd;
  std::uint64_t left;
  int error;
};
ssize_t failing_read(void* cookie, char* buffer, std::size_t size) {
  Failing& f = *static_cast<Failing*>(cookie);
  if (f.left == 0) {
    if (f.error == 0) return 0;
    errno = f.error;
    return -1;
  }
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, f.left));
  const ssize_t got = ::read(f.fd, buffer, n);
  if (got > 0) f.left -= static_cast<std::uint64_t>(got);
  return got;
}
ssize_t failing_write(void*, const char*, std::size_t) {
  errno = EBADF;
  return 0;
}
// The cookies of the files open now. A run that a signal ends leaves by
// exit() with its files open; held here, their cookies are not lost.
std::set<Failing*>& failing_open() {
  static auto* open = new std::set<Failing*>;  // never destroyed: it outlives exit()
  return *open;
}
int failing_close(void* cookie) {
  auto* f = static_cast<Failing*>(cookie);
  const int r = ::close(f->fd);
  failing_open().erase(f);
  delete f;
  return r;
}

ssize_t null_read(void*, char*, std::size_t) { return 0; }
ssize_t null_write(void*, const char*, std::size_t size) { return static_cast<ssize_t>(size); }
int null_seek(void*, off64_t* offset, int) {
  *offset = 0;
  return 0;
}
int null_close(void*) { return 0; }

struct Device {
  std::function<Result<void>(std::string_view)> write;
  std::function<int()> read;
  std::function<void()> close;
  bool pending_line_feed = false;
  bool ended = false;
};

ssize_t device_read(void* cookie, char* buffer, std::size_t size) {
  Device& d = *static_cast<Device*>(cookie);
  if (!d.read) {
    errno = ENODEV;
    return -1;
  }
  std::size_t n = 0;
  while (n < size && !d.ended) {
    if (d.pending_line_feed) {
      d.pending_line_feed = false;
      buffer[n++] = '\n';
      break;  // a line at a time, as DOS's console reads
    }
    const int c = d.read();
    if (c < 0 || c == ctrl_z) {
      d.ended = true;
      break;
    }
    buffer[n++] = static_cast<char>(c);
    if (c == '\r') d.pending_line_feed = true;
  }
  return static_cast<ssize_t>(n);
}

ssize_t device_write(void* cookie, const char* buffer, std::size_t size) {
  Device& d = *static_cast<Device*>(cookie);
  if (!d.write) {
    errno = ENODEV;
    return 0;
  }
  if (const auto written = d.write(std::string_view(buffer, size)); !written) {
    errno = written.error;
    return 0;
  }
  return static_cast<ssize_t>(size);
}

int device_close(void* cookie) {
  auto* d = static_cast<Device*>(cookie);
  if (d->close) d->close();
  delete d;
  return 0;
}

// A file whose cookie is `state`, which holds the descriptor `fd` and is
// served by `io`; `made` gets the cookie when asked. When the cookie or the
// file cannot be made, the descriptor is closed and the answer is nullptr
// with errno saying why.
template <class Cookie>
std::FILE* over_descriptor(Cookie state, const char* mode, const cookie_io_functions_t& io,
                           Cookie** made = nullptr) {
  const int fd = state.fd;
  auto cookie = std::unique_ptr<Cookie>(new (std::nothrow) Cookie{std::move(state)});
  if (!cookie) {
    ::close(fd);
    errno = ENOMEM;
    return nullptr;
  }
  std::FILE* f = fopencookie(cookie.get(), mode, io);
  if (f == nullptr) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return nullptr;
  }
  if (made != nullptr) *made = cookie.get();
  cookie.release();
  return f;
}

}  // namespace

std::FILE* read_only_medium(int fd, const char* mode) {
  const cookie_io_functions_t io{medium_read, medium_write, medium_seek, medium_close};
  std::FILE* f = fopencookie(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)), mode, io);
  if (f == nullptr) {
    const int err = errno;
    ::close(fd);
    errno = err;
  }
  return unbuffered(f);
}

std::FILE* on_disk_of_set(int fd, const char* mode, std::shared_ptr<const int> in_drive, int disk,
                          bool read_only) {
  const cookie_io_functions_t io{on_disk_read, on_disk_write, on_disk_seek,
                                 close_descriptor_cookie<OnDisk>};
  std::FILE* f = over_descriptor(OnDisk{fd, std::move(in_drive), disk, read_only}, mode, io);
  const bool writes = mode[0] != 'r' || std::string_view(mode).find('+') != std::string_view::npos;
  return read_only && writes ? unbuffered(f) : f;
}

std::FILE* limited(int fd, const char* mode, std::shared_ptr<std::uint64_t> room) {
  const cookie_io_functions_t io{limited_read, limited_write, limited_seek,
                                 close_descriptor_cookie<Limited>};
  return over_descriptor(Limited{fd, std::move(room)}, mode, io);
}

std::FILE* failing_reads(int fd, const char* mode, std::uint64_t after, int error) {
  const cookie_io_functions_t io{failing_read, failing_write, nullptr, failing_close};
  Failing* cookie = nullptr;
  std::FILE* f = over_descriptor(Failing{fd, after, error}, mode, io, &cookie);
  if (f != nullptr) failing_open().insert(cookie);
  return f;
}

std::FILE* null_device(const char* mode) {
  const cookie_io_functions_t io{null_read, null_write, null_seek, null_close};
  return unbuffered(fopencookie(nullptr, mode, io));
}

std::FILE* character_device(std::function<Result<void>(std::string_view)> write,
                            std::function<int()> read, std::function<void()> close,
                            const char* mode) {
  auto device = std::unique_ptr<Device>(
      new (std::nothrow) Device{std::move(write), std::move(read), std::move(close)});
  if (!device) {
    errno = ENOMEM;
    return nullptr;
  }
  // A device cannot be positioned: no seek function, so fseek fails.
  const cookie_io_functions_t io{device_read, device_write, nullptr, device_close};
  std::FILE* f = fopencookie(device.get(), mode, io);
  if (f != nullptr) device.release();
  return unbuffered(f);
}

}  // namespace platform::streams
