// INT 21h files by handle: create, open, close, read, write, seek, delete,
// rename, attributes, times, duplicates, IOCTL. Every name goes through the
// platform's drives (the sandbox, read-only media, device names, 8.3 names).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <memory>

#include "platform/dos/dos_files.h"
#include "platform/emulator/dos_machine.h"

namespace platform::emulator {

namespace {

int drive_of(const DosMachine& m, const std::string& name) {
  if (dos_names::has_drive_prefix(name)) return dos_names::drive_of_letter(name[0]);
  return m.services.dos.current_drive();
}

// The device part of a name ("C:\X\CON.TXT" gives "CON"); empty for a file.
std::string device_of(const std::string& name) {
  if (!DosFiles::is_device_name(name)) return {};
  const auto sep = name.find_last_of("\\/:");
  std::string base = name.substr(sep == std::string::npos ? 0 : sep + 1);
  base = base.substr(0, base.find('.'));
  return dos_names::upper(base);
}

// Opens a name for a handle: the console itself for CON, other devices and
// files through the drives. 0 or a DOS error.
std::uint16_t open_entry(DosMachine& m, const std::string& name, std::uint8_t access,
                         OpenFile& out) {
  if (name.empty() || dos_names::has_wildcard(name)) return dos_error::file_not_found;
  out.dos_path = name;
  out.mode = access;
  out.drive = drive_of(m, name);
  const std::string device = device_of(name);
  if (device == "CON") {
    out.kind = OpenFile::Kind::console;
    return 0;
  }
  if (device.empty() && m.services.dos.is_directory(name)) return dos_error::access_denied;
  std::FILE* f = m.services.dos.open(name, access == 0 ? "rb" : "r+b");
  if (f == nullptr) return dos_error_of(errno);
  // Tools read and write in small pieces (512 bytes, a sector); a larger
  // buffer saves the host calls. The C library takes the size only with a
  // buffer given (without one it takes the disk's block, 4 KB), so the
  // entry holds it. The drives' own streams (a read-only medium, whose
  // writes must fail at once, a device) stay as they are.
  if (device.empty() && fileno(f) >= 0) {
    out.buffer = std::make_unique_for_overwrite<char[]>(OpenFile::buffer_bytes);
    std::setvbuf(f, out.buffer.get(), _IOFBF, OpenFile::buffer_bytes);
  }
  out.kind = device.empty() ? OpenFile::Kind::file : OpenFile::Kind::device;
  out.file = f;
  out.owned = true;
  return 0;
}

void open_handle(DosMachine& m, Regs& r, const std::string& name, std::uint8_t access) {
  if (access > 2) {
    m.fail(r, dos_error::invalid_access);
    return;
  }
  OpenFile entry;
  if (const std::uint16_t error = open_entry(m, name, access, entry); error != 0) {
    m.fail(r, error);
    return;
  }
  const int handle = m.add_handle(std::move(entry));
  if (handle < 0) {
    m.fail(r, dos_error::too_many_open_files);
    return;
  }
  r.ax = static_cast<std::uint16_t>(handle);
  m.succeed(r);
}

// Makes the file empty (new or truncated) and opens it; 0 or a DOS error.
std::uint16_t create_file(DosMachine& m, const std::string& name) {
  if (name.empty() || dos_names::has_wildcard(name)) return dos_error::path_not_found;
  if (!device_of(name).empty()) return 0;  // a device is opened, not made
  if (m.services.dos.is_directory(name)) return dos_error::access_denied;
  for (;;) {
    const int e = m.services.dos.create(name).error;
    if (e == 0) return 0;
    if (e == EROFS) {
      const auto answer = m.critical_error(drive_of(m, name), true);
      if (answer == DosMachine::Critical::retry) continue;
      if (answer == DosMachine::Critical::abort) return dos_error::write_protected;
    }
    return dos_error_of(e, dos_error::path_not_found);
  }
}

void create_handle(DosMachine& m, Regs& r, const std::string& name, std::uint16_t attributes) {
  if ((attributes & (attr::directory | 0x08)) != 0) {
    m.fail(r, dos_error::access_denied);
    return;
  }
  if (const std::uint16_t error = create_file(m, name); error != 0) {
    m.fail(r, error);
    return;
  }
  open_handle(m, r, name, 2);
}

void before(OpenFile& f, bool write) {
  if (f.file != nullptr && f.writing != write) std::fseek(f.file, 0, SEEK_CUR);
  f.writing = write;
}

void read_handle(DosMachine& m, Regs& r) {
  OpenFile* f = m.handle_file(r.bx);
  if (f == nullptr) {
    m.fail(r, dos_error::invalid_handle);
    return;
  }
  auto buffer = m.bytes(r.ds, r.dx, r.cx);
  if (!buffer) {
    m.fail(r, dos_error::access_denied);
    return;
  }
  std::size_t n = 0;
  switch (f->kind) {
    case OpenFile::Kind::console:
      if (f->file == nullptr) {
        // The console reads a line at a time, as DOS's cooked input does,
        // and hands it out to the reads that follow.
        if (m.console_line.empty()) {
          const auto line = m.dos_read_line(126);
          if (!line) return;
          m.console_write("\n");
          m.console_line = *line + "\r\n";
        }
        n = std::min<std::size_t>(buffer->size(), m.console_line.size());
        std::copy_n(m.console_line.begin(), n, buffer->begin());
        m.console_line.erase(0, n);
        break;
      }
      [[fallthrough]];
    case OpenFile::Kind::file:
    case OpenFile::Kind::device:
      if (f->mode == 1) {
        m.fail(r, dos_error::access_denied);
        return;
      }
      if (f->file == nullptr) break;
      before(*f, false);
      n = std::fread(buffer->data(), 1, buffer->size(), f->file);
      if (n < buffer->size() && std::ferror(f->file)) {
        std::clearerr(f->file);
        if (n == 0) {
          m.fail(r, dos_error::access_denied);
          return;
        }
      }
      break;
    case OpenFile::Kind::absent:
      break;
  }
  m.wrote(DosMachine::linear(r.ds, r.dx), n);
  r.ax = static_cast<std::uint16_t>(n);
  m.succeed(r);
}

void truncate_here(DosMachine& m, Regs& r, OpenFile& f) {
  if (f.kind != OpenFile::Kind::file) {
    r.ax = 0;
    m.succeed(r);
    return;
  }
  std::fflush(f.file);
  const long at = std::ftell(f.file);
  const int fd = fileno(f.file);
  if (f.mode == 0) {
    m.fail(r, dos_error::access_denied);
    return;
  }
  if (at < 0 || fd < 0 || ftruncate(fd, at) != 0) {
    m.fail(r, dos_error_of(fd < 0 ? EROFS : errno));
    return;
  }
  r.ax = 0;
  m.succeed(r);
}

void seek_handle(DosMachine& m, Regs& r) {
  OpenFile* f = m.handle_file(r.bx);
  if (f == nullptr) {
    m.fail(r, dos_error::invalid_handle);
    return;
  }
  if (r.al() > 2) {
    m.fail(r, dos_error::invalid_function);
    return;
  }
  if (f->file == nullptr || f->kind != OpenFile::Kind::file) {
    r.ax = 0;
    r.dx = 0;
    m.succeed(r);
    return;
  }
  const auto offset = static_cast<std::int32_t>(static_cast<std::uint32_t>(r.cx) << 16 | r.dx);
  const int whence = r.al() == 0 ? SEEK_SET : r.al() == 1 ? SEEK_CUR : SEEK_END;
  const long from = r.al() == 0 ? static_cast<long>(static_cast<std::uint32_t>(offset)) : offset;
  if (std::fseek(f->file, from, whence) != 0) {
    m.fail(r, 0x19);  // seek error
    return;
  }
  f->writing = false;
  const long at = std::ftell(f->file);
  r.ax = static_cast<std::uint16_t>(at);
  r.dx = static_cast<std::uint16_t>(static_cast<std::uint32_t>(at) >> 16);
  m.succeed(r);
}

// DOS's packed time and date of a host time.
void dos_time(std::time_t t, std::uint16_t& time, std::uint16_t& date) {
  std::tm tm{};
  localtime_r(&t, &tm);
  time = static_cast<std::uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  const int year = std::max(0, tm.tm_year + 1900 - 1980);
  date = static_cast<std::uint16_t>(year << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
}

std::time_t host_time(std::uint16_t time, std::uint16_t date) {
  std::tm tm{};
  tm.tm_year = (date >> 9) + 80;
  tm.tm_mon = ((date >> 5) & 0x0F) - 1;
  tm.tm_mday = date & 0x1F;
  tm.tm_hour = time >> 11;
  tm.tm_min = (time >> 5) & 0x3F;
  tm.tm_sec = (time & 0x1F) * 2;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

void file_times(DosMachine& m, Regs& r) {
  OpenFile* f = m.handle_file(r.bx);
  if (f == nullptr) {
    m.fail(r, dos_error::invalid_handle);
    return;
  }
  const int fd = f->file != nullptr && f->kind == OpenFile::Kind::file ? fileno(f->file) : -1;
  if (r.al() == 0) {
    struct stat st {};
    std::time_t t = std::time(nullptr);
    if (fd >= 0 && fstat(fd, &st) == 0) t = st.st_mtime;
    dos_time(t, r.cx, r.dx);
    m.succeed(r);
  } else if (r.al() == 1) {
    if (fd < 0) {
      m.succeed(r);
      return;
    }
    std::fflush(f->file);
    const timespec times[2] = {{0, UTIME_OMIT}, {host_time(r.cx, r.dx), 0}};
    if (futimens(fd, times) != 0) {
      m.fail(r, dos_error_of(errno));
      return;
    }
    m.succeed(r);
  } else {
    m.fail(r, dos_error::invalid_function);
  }
}

void attributes(DosMachine& m, Regs& r, const std::string& name) {
  auto found = m.services.dos.find_files(name, attr::hidden | attr::system | attr::directory);
  if (!device_of(name).empty()) {
    r.cx = 0;
    m.succeed(r);
    return;
  }
  if (name.empty() || dos_names::has_wildcard(name) || !found || found->empty()) {
    m.fail(r, dos_error_of(found.error == 0 ? ENOENT : found.error));
    return;
  }
  const std::uint8_t now = found->front().attributes;
  if (r.al() == 0) {
    r.cx = now;
    m.succeed(r);
    return;
  }
  if (r.al() != 1) {
    m.fail(r, dos_error::invalid_function);
    return;
  }
  const std::uint16_t wanted = r.cx;
  // The archive bit has no counterpart on the host and is taken as set;
  // hidden and system cannot be given to a host file.
  if ((wanted & (attr::hidden | attr::system | attr::directory | 0x08)) !=
      (now & (attr::hidden | attr::system | attr::directory))) {
    m.fail(r, dos_error::access_denied);
    return;
  }
  if ((wanted & attr::read_only) == (now & attr::read_only)) {
    m.succeed(r);
    return;
  }
  // The read-only bit is the host file's write permission, changed on the
  // file opened through the drive (so never on a file outside it).
  std::FILE* f = m.services.dos.open(name, "rb");
  if (f == nullptr) {
    m.fail(r, dos_error_of(errno));
    return;
  }
  struct stat st {};
  const int fd = fileno(f);
  int error = 0;
  if (fd < 0 || fstat(fd, &st) != 0) {
    error = EACCES;
  } else {
    const mode_t mode = (wanted & attr::read_only) != 0 ? (st.st_mode & ~0222u)
                                                        : (st.st_mode | S_IWUSR);
    if (fchmod(fd, mode & 07777) != 0) error = errno;
  }
  std::fclose(f);
  if (error != 0) {
    m.fail(r, dos_error_of(error));
    return;
  }
  m.succeed(r);
}

void ioctl(DosMachine& m, Regs& r) {
  switch (r.al()) {
    case 0x00: {
      OpenFile* f = m.handle_file(r.bx);
      if (f == nullptr) {
        m.fail(r, dos_error::invalid_handle);
        return;
      }
      if (f->kind == OpenFile::Kind::console && f->file == nullptr) {
        r.dx = 0x80D3;  // a character device, the console's input and output
      } else if (f->kind == OpenFile::Kind::file) {
        r.dx = static_cast<std::uint16_t>((f->drive & 0x3F) | (f->written ? 0 : 0x40));
      } else if (f->dos_path == "NUL" || device_of(f->dos_path) == "NUL") {
        r.dx = 0x8084;
      } else {
        r.dx = 0x80C0;
      }
      r.ax = r.dx;
      m.succeed(r);
      return;
    }
    case 0x01:
      if (m.handle_file(r.bx) == nullptr) {
        m.fail(r, dos_error::invalid_handle);
        return;
      }
      m.succeed(r);
      return;
    case 0x06:
    case 0x07: {
      OpenFile* f = m.handle_file(r.bx);
      if (f == nullptr) {
        m.fail(r, dos_error::invalid_handle);
        return;
      }
      const bool input = r.al() == 0x06;
      r.set_al(0xFF);
      if (input && f->file != nullptr && f->kind == OpenFile::Kind::file) {
        const int c = std::fgetc(f->file);
        if (c == EOF) r.set_al(0);
        else std::ungetc(c, f->file);
      }
      m.succeed(r);
      return;
    }
    case 0x08:
    case 0x09: {
      const int drive = r.bl() == 0 ? m.services.dos.current_drive() : r.bl() - 1;
      if (!m.services.dos.is_mapped(drive)) {
        m.fail(r, dos_error::invalid_drive);
        return;
      }
      if (r.al() == 0x08) {
        r.ax = drive < 2 ? 0 : 1;  // A: and B: are floppies
      } else {
        r.dx = 0;  // local
      }
      m.succeed(r);
      return;
    }
    default:
      m.unserved("DOS function", 0x21, r, true);
  }
}

}  // namespace

void write_handle(DosMachine& m, Regs& r, std::uint16_t handle, std::span<const std::uint8_t> data) {
  OpenFile* f = m.handle_file(handle);
  if (f == nullptr) {
    m.fail(r, dos_error::invalid_handle);
    return;
  }
  if (f->mode == 0) {
    m.fail(r, dos_error::access_denied);
    return;
  }
  std::size_t n = data.size();
  switch (f->kind) {
    case OpenFile::Kind::console:
      if (f->file == nullptr) {
        for (const std::uint8_t c : data) m.teletype(c);
        break;
      }
      [[fallthrough]];
    case OpenFile::Kind::file:
    case OpenFile::Kind::device:
      if (f->file == nullptr && f->kind == OpenFile::Kind::device) {
        // The printer is opened when the program first prints: a program
        // that never does starts no print job.
        f->file = m.services.dos.open(f->dos_path, "wb");
        f->owned = true;
        if (f->file == nullptr) {
          m.fail(r, dos_error_of(errno));
          return;
        }
      }
      before(*f, true);
      n = std::fwrite(data.data(), 1, data.size(), f->file);
      f->written = true;
      while (n == 0 && !data.empty() && errno == EROFS) {
        std::clearerr(f->file);
        const auto answer = m.critical_error(f->drive, true);
        if (answer == DosMachine::Critical::abort) return;
        if (answer == DosMachine::Critical::fail) break;
        n = std::fwrite(data.data(), 1, data.size(), f->file);
      }
      if (n < data.size()) {
        const int error = errno;
        std::clearerr(f->file);
        // A full disk takes what it can, as DOS's write does; anything else
        // is an error.
        if (n == 0 && error != ENOSPC) {
          m.fail(r, dos_error_of(error));
          return;
        }
      }
      break;
    case OpenFile::Kind::absent:
      m.fail(r, dos_error::access_denied);
      return;
  }
  r.ax = static_cast<std::uint16_t>(n);
  m.succeed(r);
}

bool int21_is_files(std::uint8_t ah) {
  return (ah >= 0x3C && ah <= 0x46) || ah == 0x56 || ah == 0x57 || ah == 0x5A || ah == 0x5B ||
         ah == 0x67 || ah == 0x68 || ah == 0x6C;
}

bool int21_is_plain_transfer(DosMachine& m, const Regs& r) {
  if (r.ah() != 0x3F && r.ah() != 0x40) return false;
  const OpenFile* f = m.handle_file(r.bx);
  return f == nullptr || f->kind != OpenFile::Kind::console || f->file != nullptr;
}

void int21_files(DosMachine& m, Regs& r) {
  DosFiles& dos = m.services.dos;
  switch (r.ah()) {
    case 0x3C: create_handle(m, r, m.text(r.ds, r.dx), r.cx); return;
    case 0x3D: open_handle(m, r, m.text(r.ds, r.dx), r.al() & 0x07); return;
    case 0x3E:
      if (const std::uint16_t error = m.close_handle(r.bx); error != 0) {
        m.fail(r, error);
      } else {
        m.succeed(r);
      }
      return;
    case 0x3F: read_handle(m, r); return;
    case 0x40: {
      if (r.cx == 0) {
        OpenFile* f = m.handle_file(r.bx);
        if (f == nullptr) {
          m.fail(r, dos_error::invalid_handle);
        } else {
          truncate_here(m, r, *f);
        }
        return;
      }
      const auto data = m.bytes(r.ds, r.dx, r.cx);
      if (!data) {
        m.fail(r, dos_error::access_denied);
        return;
      }
      write_handle(m, r, r.bx, *data);
      return;
    }
    case 0x41: {
      const std::string name = m.text(r.ds, r.dx);
      if (name.empty() || dos_names::has_wildcard(name) || !device_of(name).empty() ||
          dos.is_directory(name)) {
        m.fail(r, name.empty() || dos_names::has_wildcard(name) ? dos_error::file_not_found
                                                               : dos_error::access_denied);
        return;
      }
      if (const auto removed = dos.remove(name); !removed) {
        m.fail(r, dos_error_of(removed.error));
        return;
      }
      m.succeed(r);
      return;
    }
    case 0x42: seek_handle(m, r); return;
    case 0x43: attributes(m, r, m.text(r.ds, r.dx)); return;
    case 0x44: ioctl(m, r); return;
    case 0x45:
    case 0x46: {
      const std::uint8_t slot = m.byte(m.current_psp, static_cast<std::uint16_t>(0x18 + r.bx));
      if (m.handle_file(r.bx) == nullptr) {
        m.fail(r, dos_error::invalid_handle);
        return;
      }
      int target = -1;
      if (r.ah() == 0x46) {
        if (r.cx >= 20) {
          m.fail(r, dos_error::invalid_handle);
          return;
        }
        if (r.cx == r.bx) {
          m.succeed(r);
          return;
        }
        if (m.handle_file(r.cx) != nullptr) (void)m.close_handle(r.cx);
        target = r.cx;
      } else {
        for (int h = 0; h < 20 && target < 0; ++h) {
          if (m.byte(m.current_psp, static_cast<std::uint16_t>(0x18 + h)) == 0xFF) target = h;
        }
        if (target < 0) {
          m.fail(r, dos_error::too_many_open_files);
          return;
        }
        r.ax = static_cast<std::uint16_t>(target);
      }
      m.set_byte(m.current_psp, static_cast<std::uint16_t>(0x18 + target), slot);
      ++m.open_files[slot]->users;
      m.succeed(r);
      return;
    }
    case 0x56: {
      const std::string from = m.text(r.ds, r.dx);
      const std::string to = m.text(r.es, r.di);
      if (from.empty() || to.empty() || dos_names::has_wildcard(from) || dos_names::has_wildcard(to)) {
        m.fail(r, dos_error::file_not_found);
        return;
      }
      if (drive_of(m, from) != drive_of(m, to)) {
        m.fail(r, dos_error::not_same_device);
        return;
      }
      if (dos.exists(to)) {
        m.fail(r, dos_error::access_denied);
        return;
      }
      if (const auto renamed = dos.rename(from, to); !renamed) {
        m.fail(r, dos_error_of(renamed.error));
        return;
      }
      m.succeed(r);
      return;
    }
    case 0x57: file_times(m, r); return;
    case 0x5A: {
      std::string dir = m.text(r.ds, r.dx);
      if (!dir.empty() && dir.back() != '\\' && dir.back() != '/' && dir.back() != ':') dir += '\\';
      static std::uint32_t counter = 0;
      for (int attempt = 0; attempt < 1000; ++attempt) {
        char name[16];
        std::snprintf(name, sizeof name, "%08X",
                      static_cast<unsigned>(std::time(nullptr)) * 31u + ++counter);
        if (dos.exists(dir + name)) continue;
        if (const std::uint16_t error = create_file(m, dir + name); error != 0) {
          m.fail(r, error);
          return;
        }
        const std::string full = dir + name;
        for (std::size_t i = 0; i <= full.size(); ++i) {
          m.set_byte(r.ds, static_cast<std::uint16_t>(r.dx + i),
                     i < full.size() ? static_cast<std::uint8_t>(full[i]) : 0);
        }
        open_handle(m, r, full, 2);
        return;
      }
      m.fail(r, dos_error::access_denied);
      return;
    }
    case 0x5B: {
      const std::string name = m.text(r.ds, r.dx);
      if (dos.exists(name)) {
        m.fail(r, dos_error::file_exists);
        return;
      }
      create_handle(m, r, name, r.cx);
      return;
    }
    case 0x67:
      if (r.bx > 20) {
        m.fail(r, dos_error::too_many_open_files);
      } else {
        m.succeed(r);
      }
      return;
    case 0x68: {
      OpenFile* f = m.handle_file(r.bx);
      if (f == nullptr) {
        m.fail(r, dos_error::invalid_handle);
        return;
      }
      if (f->file != nullptr) std::fflush(f->file);
      m.succeed(r);
      return;
    }
    case 0x6C: {
      const std::string name = m.text(r.ds, r.si);
      const std::uint8_t access = r.bl() & 0x07;
      const bool exists = dos.exists(name);
      const std::uint8_t if_exists = r.dl() & 0x0F;
      const std::uint8_t if_missing = r.dl() >> 4;
      std::uint16_t action = 1;
      if (exists) {
        if (if_exists == 0) {
          m.fail(r, dos_error::file_exists);
          return;
        }
        if (if_exists == 2) {
          if (const std::uint16_t e = create_file(m, name); e != 0) {
            m.fail(r, e);
            return;
          }
          action = 3;
        } else if (if_exists != 1) {
          m.fail(r, dos_error::invalid_function);
          return;
        }
      } else {
        if (if_missing != 1) {
          m.fail(r, dos_error::file_not_found);
          return;
        }
        if (const std::uint16_t e = create_file(m, name); e != 0) {
          m.fail(r, e);
          return;
        }
        action = 2;
      }
      open_handle(m, r, name, action == 1 ? access : 2);
      if ((r.flags & Regs::carry) == 0) r.cx = action;
      return;
    }
    default:
      m.unserved("DOS function", 0x21, r);
  }
}

}  // namespace platform::emulator
