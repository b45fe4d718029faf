// INT 21h's file control block calls (0Fh-17h, 21h-24h, 27h, 28h): files
// named by an FCB's drive and its 8 + 3 characters, in the current
// directory of that drive, read and written in records through the DTA.
// Every name goes through the platform's drives as the handle calls' names
// do (the sandbox, read-only media, device names, 8.3 names, no dot files).
// An open FCB keeps in its reserved bytes the number of its entry in DOS's
// table of open files.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>
#include <span>

#include "platform/dos/dos_files.h"
#include "platform/emulator/dos_machine.h"

namespace platform::emulator {

namespace {

// Offsets in an FCB.
constexpr std::uint16_t at_drive = 0x00;
constexpr std::uint16_t at_name = 0x01;   // 8 + 3 characters, blank-padded
constexpr std::uint16_t at_block = 0x0C;  // current block of 128 records
constexpr std::uint16_t at_record_size = 0x0E;
constexpr std::uint16_t at_size = 0x10;
constexpr std::uint16_t at_date = 0x14;
constexpr std::uint16_t at_time = 0x16;
constexpr std::uint16_t at_open_mark = 0x18;  // ours: mark, entry, number
constexpr std::uint16_t at_record = 0x20;     // current record in the block
constexpr std::uint16_t at_random = 0x21;
constexpr std::uint16_t at_new_name = 0x11;   // rename: the new name
// A search FCB (11h/12h): the next entry, the search, a mark.
constexpr std::uint16_t at_search_next = 0x0D;
constexpr std::uint16_t at_search_slot = 0x0F;
constexpr std::uint16_t at_search_mark = 0x13;

constexpr std::uint16_t open_mark = 0x4F46;
constexpr std::uint16_t search_mark = 0x5346;
constexpr std::size_t open_files_max = 255;
constexpr std::uint16_t default_record_size = 128;
// A DOS file's length is a 32-bit count: no record lies past it.
constexpr std::uint64_t max_file_bytes = 0xFFFFFFFF;

constexpr std::uint8_t done = 0x00;
constexpr std::uint8_t failed = 0xFF;
// Record transfers.
constexpr std::uint8_t end_of_file = 0x01;  // also: the disk is full
constexpr std::uint8_t segment_wrap = 0x02;
constexpr std::uint8_t partial_record = 0x03;

using Name11 = std::array<char, 11>;

// The FCB at DS:DX. An extended one (FFh, five reserved bytes, an
// attribute) has the normal one seven bytes on.
struct Fcb {
  std::uint16_t seg = 0;
  std::uint16_t off = 0;  // of the normal FCB
  bool extended = false;
  std::uint8_t attributes = 0;
};

Fcb fcb_at(const DosMachine& m, const Regs& r) {
  Fcb f{r.ds, r.dx};
  if (m.byte(r.ds, r.dx) == 0xFF) {
    f.extended = true;
    f.attributes = m.byte(r.ds, static_cast<std::uint16_t>(r.dx + 6));
    f.off = static_cast<std::uint16_t>(r.dx + 7);
  }
  return f;
}

std::uint16_t at(const Fcb& f, std::uint16_t field) {
  return static_cast<std::uint16_t>(f.off + field);
}
std::uint8_t get8(const DosMachine& m, const Fcb& f, std::uint16_t field) {
  return m.byte(f.seg, at(f, field));
}
std::uint16_t get16(const DosMachine& m, const Fcb& f, std::uint16_t field) {
  return m.word(f.seg, at(f, field));
}
std::uint32_t get32(const DosMachine& m, const Fcb& f, std::uint16_t field) {
  return get16(m, f, field) |
         static_cast<std::uint32_t>(get16(m, f, static_cast<std::uint16_t>(field + 2))) << 16;
}
void set8(DosMachine& m, const Fcb& f, std::uint16_t field, std::uint8_t v) {
  m.set_byte(f.seg, at(f, field), v);
}
void set16(DosMachine& m, const Fcb& f, std::uint16_t field, std::uint16_t v) {
  m.set_word(f.seg, at(f, field), v);
}
void set32(DosMachine& m, const Fcb& f, std::uint16_t field, std::uint32_t v) {
  set16(m, f, field, static_cast<std::uint16_t>(v));
  set16(m, f, static_cast<std::uint16_t>(field + 2), static_cast<std::uint16_t>(v >> 16));
}

Name11 name_at(const DosMachine& m, const Fcb& f, std::uint16_t field) {
  Name11 n{};
  for (std::size_t i = 0; i < n.size(); ++i) {
    n[i] = dos_names::upper_char(
        static_cast<char>(get8(m, f, static_cast<std::uint16_t>(field + i))));
  }
  return n;
}

// A name DOS can have: a first character, then characters up to the
// padding; nothing that would make it a path ("\", ":", "."), no blank
// inside. '?' only where wildcards are taken.
bool is_valid(const Name11& n, bool wildcards) {
  auto part = [&](std::size_t first, std::size_t width) {
    bool padding = false;
    for (std::size_t i = first; i < first + width; ++i) {
      const char c = n[i];
      if (c == ' ') {
        padding = true;
        continue;
      }
      if (padding || static_cast<unsigned char>(c) < ' ') return false;
      if (std::string_view("\"*+,./:;<=>[\\]|").find(c) != std::string_view::npos) return false;
      if (c == '?' && !wildcards) return false;
    }
    return true;
  };
  return n[0] != ' ' && part(0, 8) && part(8, 3);
}

std::string file_name(const Name11& n) {
  auto trimmed = [&](std::size_t first, std::size_t width) {
    std::string s(n.begin() + static_cast<std::ptrdiff_t>(first),
                  n.begin() + static_cast<std::ptrdiff_t>(first + width));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  };
  const std::string stem = trimmed(0, 8);
  const std::string ext = trimmed(8, 3);
  return ext.empty() ? stem : stem + "." + ext;
}

std::string drive_prefix(int drive) { return std::string(1, static_cast<char>('A' + drive)) + ":"; }

// "README.TXT" in the 11 characters of an FCB ("." and ".." as they stand).
Name11 name11_of(const std::string& found) {
  Name11 n;
  n.fill(' ');
  const auto dot = found == "." || found == ".." ? std::string::npos : found.find('.');
  const std::string stem = found.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : found.substr(dot + 1);
  std::copy_n(stem.begin(), std::min<std::size_t>(stem.size(), 8), n.begin());
  std::copy_n(ext.begin(), std::min<std::size_t>(ext.size(), 3), n.begin() + 8);
  return n;
}

bool matches(const Name11& pattern, const Name11& name) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

// The FCB's drive (0 = A), or -1 when it is not there.
int drive_of(const DosMachine& m, const Fcb& f) {
  const std::uint8_t d = get8(m, f, at_drive);
  const int drive = d == 0 ? m.services.dos.current_drive() : d - 1;
  return drive < drive_count_max && m.services.dos.is_mapped(drive) ? drive : -1;
}

// The DOS path of the FCB's file ("C:README.TXT": in C:'s current
// directory); empty when the FCB names none.
std::string path_of(const DosMachine& m, const Fcb& f, bool wildcards = false) {
  const int drive = drive_of(m, f);
  const Name11 n = name_at(m, f, at_name);
  if (drive < 0 || !is_valid(n, wildcards)) return {};
  return drive_prefix(drive) + file_name(n);
}

// The entries of the drive's current directory that an FCB's name matches.
std::vector<FoundFile> matching(const DosMachine& m, int drive, const Name11& pattern,
                                std::uint8_t mask) {
  std::vector<FoundFile> out;
  auto found = m.services.dos.find_files(drive_prefix(drive) + "*.*", mask);
  if (!found) return out;
  for (FoundFile& file : *found) {
    if (matches(pattern, name11_of(file.name))) out.push_back(std::move(file));
  }
  return out;
}

void pack_time(std::time_t t, std::uint16_t& time, std::uint16_t& date) {
  std::tm tm{};
  localtime_r(&t, &tm);
  time = static_cast<std::uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  date = static_cast<std::uint16_t>(std::max(0, tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 |
                                    tm.tm_mday);
}

std::uint16_t record_size(DosMachine& m, const Fcb& f) {
  std::uint16_t size = get16(m, f, at_record_size);
  if (size == 0) {
    // DOS takes a record size of 0 as its default, and says so in the FCB.
    size = default_record_size;
    set16(m, f, at_record_size, size);
  }
  return size;
}

// The random record field: three bytes for records of 64 bytes or more.
std::uint32_t random_record(const DosMachine& m, const Fcb& f) {
  const std::uint32_t v = get32(m, f, at_random);
  return get16(m, f, at_record_size) >= 64 ? v & 0xFFFFFF : v;
}

void set_random_record(DosMachine& m, const Fcb& f, std::uint32_t v) {
  set16(m, f, at_random, static_cast<std::uint16_t>(v));
  set8(m, f, at_random + 2, static_cast<std::uint8_t>(v >> 16));
  if (get16(m, f, at_record_size) < 64) set8(m, f, at_random + 3, static_cast<std::uint8_t>(v >> 24));
}

std::uint32_t current_record(const DosMachine& m, const Fcb& f) {
  return static_cast<std::uint32_t>(get16(m, f, at_block)) * 128 + (get8(m, f, at_record) & 0x7F);
}

void set_current_record(DosMachine& m, const Fcb& f, std::uint32_t record) {
  set16(m, f, at_block, static_cast<std::uint16_t>(record / 128));
  set8(m, f, at_record, static_cast<std::uint8_t>(record % 128));
}

// Makes the file empty (new or truncated), asking the critical-error
// question on a write-protected disk; false when it cannot be had.
bool make_empty(DosMachine& m, const std::string& path, int drive) {
  for (;;) {
    const int e = m.services.dos.create(path).error;
    if (e == 0) return true;
    if (e != EROFS || m.critical_error(drive, true) != DosMachine::Critical::retry) return false;
  }
}

// Opens the FCB's file into a free entry of the table of open files (made
// empty first for create) and marks the FCB with it: the entry, or null.
OpenFile* open_entry(DosMachine& m, const Fcb& f, bool create) {
  const std::string path = path_of(m, f);
  if (path.empty()) return nullptr;
  DosFiles& dos = m.services.dos;
  const bool device = DosFiles::is_device_name(path);
  if (!device && dos.is_directory(path)) return nullptr;
  if (create && !device) {
    if (f.extended && (f.attributes & (attr::directory | attr::volume)) != 0) return nullptr;
    if (!make_empty(m, path, drive_of(m, f))) return nullptr;
  }
  std::size_t slot = 0;
  while (slot < m.open_files.size() && m.open_files[slot]) ++slot;
  if (slot >= open_files_max) return nullptr;
  OpenFile e;
  e.dos_path = path;
  e.drive = drive_of(m, f);
  std::string stem = path.substr(2);
  stem = stem.substr(0, stem.find('.'));
  if (device && stem == "CON") {
    e.kind = OpenFile::Kind::console;
  } else {
    e.file = dos.open(path, "r+b");
    if (e.file == nullptr && errno == EACCES && !create) {
      // A read-only file opens for reading; its writes fail.
      e.file = dos.open(path, "rb");
      e.mode = 0;
    }
    if (e.file == nullptr) return nullptr;
    e.kind = device ? OpenFile::Kind::device : OpenFile::Kind::file;
    e.owned = true;
  }
  e.fcb_owner = m.current_psp;
  e.fcb_serial = m.next_fcb_serial++;
  if (m.next_fcb_serial == 0) m.next_fcb_serial = 1;
  if (slot == m.open_files.size()) m.open_files.emplace_back();
  m.open_files[slot] = std::move(e);
  set16(m, f, at_open_mark, open_mark);
  set8(m, f, at_open_mark + 2, static_cast<std::uint8_t>(slot));
  set16(m, f, at_open_mark + 3, m.open_files[slot]->fcb_serial);
  return &*m.open_files[slot];
}

// The entry of an open FCB; null when the FCB holds none of ours.
OpenFile* entry_of(DosMachine& m, const Fcb& f, std::size_t* slot_out = nullptr) {
  if (get16(m, f, at_open_mark) != open_mark) return nullptr;
  const std::uint8_t slot = get8(m, f, at_open_mark + 2);
  if (slot >= m.open_files.size() || !m.open_files[slot]) return nullptr;
  OpenFile& e = *m.open_files[slot];
  if (e.fcb_owner == 0 || e.fcb_serial != get16(m, f, at_open_mark + 3)) return nullptr;
  if (slot_out != nullptr) *slot_out = slot;
  return &e;
}

// The file of an FCB for a transfer: its entry, or, for an FCB whose entry
// is gone (closed, or a copy of an FCB), the file opened again by its name,
// as DOS does with FCBs whose entry it gave to another.
OpenFile* file_of(DosMachine& m, const Fcb& f) {
  if (OpenFile* e = entry_of(m, f)) return e;
  return open_entry(m, f, false);
}

// 0Fh and 16h: the fields an open sets.
void opened(DosMachine& m, Regs& r, const Fcb& f, OpenFile* e) {
  if (e == nullptr) {
    r.set_al(failed);
    return;
  }
  if (get8(m, f, at_drive) == 0) set8(m, f, at_drive, static_cast<std::uint8_t>(e->drive + 1));
  set16(m, f, at_block, 0);
  set16(m, f, at_record_size, default_record_size);
  std::time_t modified = std::time(nullptr);
  std::uint32_t size = 0;
  if (e->kind == OpenFile::Kind::file) {
    if (const auto status = m.services.dos.file_status(e->dos_path)) {
      modified = status->modified.tv_sec;
      size = static_cast<std::uint32_t>(std::min<std::int64_t>(status->length, 0xFFFFFFFF));
    }
  }
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  pack_time(modified, time, date);
  set32(m, f, at_size, size);
  set16(m, f, at_date, date);
  set16(m, f, at_time, time);
  r.set_al(done);
}

void close_fcb(DosMachine& m, Regs& r, const Fcb& f) {
  std::size_t slot = 0;
  OpenFile* e = entry_of(m, f, &slot);
  if (e == nullptr) {
    // Nothing of ours is open: DOS answers for the file in the directory.
    const std::string path = path_of(m, f);
    r.set_al(!path.empty() && m.services.dos.exists(path) ? done : failed);
    return;
  }
  const bool closed = !e->owned || e->file == nullptr || std::fclose(e->file) == 0;
  m.open_files[slot].reset();
  set16(m, f, at_open_mark, 0);
  r.set_al(closed ? done : failed);
}

// What a transfer of count records between an FCB's file and the DTA
// works on; `refused` is the call's AL when there is none (no file open,
// or records past the end of the DTA's segment).
struct RecordTransfer {
  OpenFile* file = nullptr;
  std::uint16_t size = 0;  // of a record
  std::uint32_t bytes = 0;
  std::span<std::uint8_t> dta;
  std::uint8_t refused = done;
};

RecordTransfer record_transfer(DosMachine& m, const Fcb& f, std::uint16_t count) {
  RecordTransfer t;
  t.file = file_of(m, f);
  if (t.file == nullptr) {
    t.refused = end_of_file;
    return t;
  }
  t.size = record_size(m, f);
  t.bytes = static_cast<std::uint32_t>(t.size) * count;
  const auto dta = m.dta_off + t.bytes > 0x10000 ? std::nullopt
                                                 : m.bytes(m.dta_seg, m.dta_off, t.bytes);
  if (!dta) {
    t.refused = segment_wrap;
    return t;
  }
  t.dta = *dta;
  return t;
}

// Reads count records from record number first into the DTA; the call's
// AL, and in records how many were read (a partial one counted).
std::uint8_t read_records(DosMachine& m, const Fcb& f, std::uint32_t first, std::uint16_t count,
                          std::uint16_t& records) {
  records = 0;
  const auto [e, size, bytes, buffer, refused] = record_transfer(m, f, count);
  if (refused != done) return refused;
  if (bytes == 0) return done;
  std::size_t n = 0;
  if (std::uint64_t{first} * size + bytes > max_file_bytes) return end_of_file;
  if (e->kind == OpenFile::Kind::console && e->file == nullptr) {
    // The console gives a line at a time, as its handle reads do.
    if (m.console_line.empty()) {
      const auto line = m.dos_read_line(126);
      if (!line) return end_of_file;
      m.console_write("\n");
      m.console_line = *line + "\r\n";
    }
    n = std::min<std::size_t>(buffer.size(), m.console_line.size());
    std::copy_n(m.console_line.begin(), n, buffer.begin());
    m.console_line.erase(0, n);
  } else if (e->file != nullptr) {
    if (e->kind == OpenFile::Kind::file &&
        std::fseek(e->file, static_cast<long>(std::uint64_t{first} * size), SEEK_SET) != 0) {
      return end_of_file;
    }
    e->writing = false;
    n = std::fread(buffer.data(), 1, buffer.size(), e->file);
    std::clearerr(e->file);
  }
  if (n == 0) return end_of_file;
  // A partial record is padded with zeros to its size; the DTA past it
  // stays as it was.
  records = static_cast<std::uint16_t>((n + size - 1) / size);
  const std::size_t whole = std::size_t{records} * size;
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(n),
            buffer.begin() + static_cast<std::ptrdiff_t>(whole), std::uint8_t{0});
  m.wrote(DosMachine::linear(m.dta_seg, m.dta_off), whole);
  if (n == bytes) return done;
  return n % size != 0 ? partial_record : end_of_file;
}

// Writes count records from the DTA at record number first; the call's AL,
// and in records how many were written.
std::uint8_t write_records(DosMachine& m, const Fcb& f, std::uint32_t first, std::uint16_t count,
                           std::uint16_t& records) {
  records = 0;
  const auto [e, size, bytes, data, refused] = record_transfer(m, f, count);
  if (refused != done) return refused;
  if (e->mode == 0) return end_of_file;
  std::size_t n = data.size();
  const std::uint64_t position = std::uint64_t{first} * size;
  if (position + bytes > max_file_bytes) return end_of_file;
  if (e->kind == OpenFile::Kind::console && e->file == nullptr) {
    for (const std::uint8_t c : data) m.teletype(c);
  } else if (e->file != nullptr) {
    if (e->kind == OpenFile::Kind::file &&
        std::fseek(e->file, static_cast<long>(position), SEEK_SET) != 0) {
      return end_of_file;
    }
    e->writing = true;
    e->written = true;
    n = std::fwrite(data.data(), 1, data.size(), e->file);
    while (n == 0 && !data.empty() && errno == EROFS) {
      std::clearerr(e->file);
      if (m.critical_error(e->drive, true) != DosMachine::Critical::retry) return end_of_file;
      n = std::fwrite(data.data(), 1, data.size(), e->file);
    }
    // Out at once: the file's length by its name is what was written.
    if (std::fflush(e->file) != 0 && n == data.size()) n = 0;
    std::clearerr(e->file);
  }
  records = static_cast<std::uint16_t>(n / size);
  if (e->kind == OpenFile::Kind::file) {
    const std::uint64_t end = position + n;
    if (end > get32(m, f, at_size)) set32(m, f, at_size, static_cast<std::uint32_t>(end));
  }
  return n == bytes ? done : end_of_file;
}

// 28h with no records: the file's length becomes the random record's place.
std::uint8_t set_length(DosMachine& m, const Fcb& f) {
  OpenFile* e = file_of(m, f);
  if (e == nullptr) return end_of_file;
  const std::uint64_t length = std::uint64_t{random_record(m, f)} * record_size(m, f);
  if (length > max_file_bytes) return end_of_file;
  if (e->kind != OpenFile::Kind::file) return done;
  if (e->mode == 0) return end_of_file;
  std::fflush(e->file);
  const int fd = fileno(e->file);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(length)) != 0) return end_of_file;
  set32(m, f, at_size, static_cast<std::uint32_t>(length));
  return done;
}

// 11h and 12h: the found file in the DTA, as an unopened FCB of the same
// kind as the search's: the drive, then the entry as a directory holds it.
void write_found(DosMachine& m, const Fcb& f, int drive, const FoundFile& file) {
  std::uint16_t off = m.dta_off;
  const std::uint16_t seg = m.dta_seg;
  auto put = [&](std::uint16_t i, std::uint8_t v) {
    m.set_byte(seg, static_cast<std::uint16_t>(off + i), v);
  };
  if (f.extended) {
    put(0, 0xFF);
    for (std::uint16_t i = 1; i < 6; ++i) put(i, 0);
    put(6, file.attributes);
    off = static_cast<std::uint16_t>(off + 7);
  }
  put(0, static_cast<std::uint8_t>(drive + 1));
  const Name11 n = name11_of(file.name);
  for (std::uint16_t i = 0; i < 11; ++i) put(static_cast<std::uint16_t>(1 + i), static_cast<std::uint8_t>(n[i]));
  put(12, file.attributes);
  for (std::uint16_t i = 13; i < 23; ++i) put(i, 0);
  std::time_t modified = 0;
  const std::string path = drive_prefix(drive) + file.name;
  if (file.name != "." && file.name != "..") {
    if (const auto status = m.services.dos.file_status(path)) modified = status->modified.tv_sec;
  }
  std::uint16_t time = 0;
  std::uint16_t date = 0x21;  // 1 January 1980 when the host has no time
  if (modified != 0) pack_time(modified, time, date);
  auto put16 = [&](std::uint16_t i, std::uint16_t v) {
    put(i, static_cast<std::uint8_t>(v));
    put(static_cast<std::uint16_t>(i + 1), static_cast<std::uint8_t>(v >> 8));
  };
  put16(23, time);
  put16(25, date);
  put16(27, 0);  // no clusters here
  put16(29, static_cast<std::uint16_t>(file.size));
  put16(31, static_cast<std::uint16_t>(file.size >> 16));
}

std::uint8_t search_mask(const Fcb& f) { return f.extended ? f.attributes : 0; }

void find_first(DosMachine& m, Regs& r, const Fcb& f) {
  const int drive = drive_of(m, f);
  const Name11 pattern = name_at(m, f, at_name);
  const std::uint8_t mask = search_mask(f);
  if (drive < 0 || !is_valid(pattern, true) || mask == attr::volume) {
    r.set_al(failed);
    return;
  }
  Search s;
  s.directory = drive_prefix(drive);
  s.found = matching(m, drive, pattern, mask & ~attr::volume);
  if (s.found.empty()) {
    r.set_al(failed);
    return;
  }
  const std::uint16_t slot = m.keep_search(std::move(s));
  set16(m, f, at_search_next, 1);
  set16(m, f, at_search_slot, slot);
  set16(m, f, at_search_mark, search_mark);
  write_found(m, f, drive, m.searches[slot].found.front());
  r.set_al(done);
}

void find_next(DosMachine& m, Regs& r, const Fcb& f) {
  const std::uint16_t slot = get16(m, f, at_search_slot);
  const std::uint16_t next = get16(m, f, at_search_next);
  if (get16(m, f, at_search_mark) != search_mark || slot >= m.searches.size() ||
      next >= m.searches[slot].found.size()) {
    r.set_al(failed);
    return;
  }
  const Search& s = m.searches[slot];
  write_found(m, f, dos_names::drive_of_letter(s.directory[0]), s.found[next]);
  set16(m, f, at_search_next, static_cast<std::uint16_t>(next + 1));
  r.set_al(done);
}

// 13h: every matching file that is not read-only.
void delete_files(DosMachine& m, Regs& r, const Fcb& f) {
  const int drive = drive_of(m, f);
  const Name11 pattern = name_at(m, f, at_name);
  if (drive < 0 || !is_valid(pattern, true)) {
    r.set_al(failed);
    return;
  }
  int deleted = 0;
  const auto mask = static_cast<std::uint8_t>(search_mask(f) & (attr::hidden | attr::system));
  for (const FoundFile& file : matching(m, drive, pattern, mask)) {
    if ((file.attributes & (attr::read_only | attr::directory)) != 0) continue;
    if (m.services.dos.remove(drive_prefix(drive) + file.name)) ++deleted;
  }
  r.set_al(deleted > 0 ? done : failed);
}

// 17h: every match of the old name gets the new one, a '?' there keeping
// the old name's character.
void rename_files(DosMachine& m, Regs& r, const Fcb& f) {
  const int drive = drive_of(m, f);
  const Name11 pattern = name_at(m, f, at_name);
  const Name11 wanted = name_at(m, f, at_new_name);
  if (drive < 0 || !is_valid(pattern, true) || !is_valid(wanted, true)) {
    r.set_al(failed);
    return;
  }
  const auto mask = static_cast<std::uint8_t>(search_mask(f) & (attr::hidden | attr::system | attr::directory));
  int renamed = 0;
  for (const FoundFile& file : matching(m, drive, pattern, mask)) {
    if (file.name == "." || file.name == "..") continue;
    const Name11 old = name11_of(file.name);
    Name11 now = wanted;
    for (std::size_t i = 0; i < now.size(); ++i) {
      if (now[i] == '?') now[i] = old[i];
    }
    const std::string from = drive_prefix(drive) + file.name;
    const std::string to = drive_prefix(drive) + file_name(now);
    if (!is_valid(now, false) || (file.attributes & attr::read_only) != 0 ||
        DosFiles::is_device_name(to) || m.services.dos.exists(to) ||
        !m.services.dos.rename(from, to)) {
      r.set_al(failed);
      return;
    }
    ++renamed;
  }
  r.set_al(renamed > 0 ? done : failed);
}

void file_size(DosMachine& m, Regs& r, const Fcb& f) {
  const std::string path = path_of(m, f);
  if (path.empty() || DosFiles::is_device_name(path)) {
    r.set_al(failed);
    return;
  }
  const auto length = m.services.dos.file_length(path);
  if (!length) {
    r.set_al(failed);
    return;
  }
  const std::uint64_t size = record_size(m, f);
  set_random_record(m, f, static_cast<std::uint32_t>((static_cast<std::uint64_t>(*length) + size - 1) / size));
  r.set_al(done);
}

}  // namespace

bool int21_is_fcb(std::uint8_t ah) {
  return (ah >= 0x0F && ah <= 0x17) || (ah >= 0x21 && ah <= 0x24) || ah == 0x27 || ah == 0x28;
}

void int21_fcb(DosMachine& m, Regs& r) {
  const Fcb f = fcb_at(m, r);
  std::uint16_t records = 0;
  switch (r.ah()) {
    case 0x0F: opened(m, r, f, open_entry(m, f, false)); return;
    case 0x10: close_fcb(m, r, f); return;
    case 0x11: find_first(m, r, f); return;
    case 0x12: find_next(m, r, f); return;
    case 0x13: delete_files(m, r, f); return;
    case 0x14:
    case 0x15: {
      const std::uint32_t first = current_record(m, f);
      const std::uint8_t status = r.ah() == 0x14 ? read_records(m, f, first, 1, records)
                                                 : write_records(m, f, first, 1, records);
      if (m.ended || m.resume) return;
      if (records > 0) set_current_record(m, f, first + records);
      r.set_al(status);
      return;
    }
    case 0x16: opened(m, r, f, open_entry(m, f, true)); return;
    case 0x17: rename_files(m, r, f); return;
    case 0x21:
    case 0x22: {
      const std::uint32_t first = random_record(m, f);
      set_current_record(m, f, first);
      const std::uint8_t status = r.ah() == 0x21 ? read_records(m, f, first, 1, records)
                                                 : write_records(m, f, first, 1, records);
      if (m.ended || m.resume) return;
      r.set_al(status);
      return;
    }
    case 0x23: file_size(m, r, f); return;
    case 0x24: set_random_record(m, f, current_record(m, f)); return;
    case 0x27:
    case 0x28: {
      const std::uint32_t first = random_record(m, f);
      std::uint8_t status = done;
      if (r.ah() == 0x28 && r.cx == 0) {
        status = set_length(m, f);
      } else {
        status = r.ah() == 0x27 ? read_records(m, f, first, r.cx, records)
                                : write_records(m, f, first, r.cx, records);
      }
      if (m.ended || m.resume) return;
      set_random_record(m, f, first + records);
      set_current_record(m, f, first + records);
      r.cx = records;
      r.set_al(status);
      return;
    }
    default:
      m.unserved("DOS function", 0x21, r);
  }
}

}  // namespace platform::emulator
