// INT 21h drives and folders: the current drive and directory, free space,
// MD, RD, CD, the disk transfer area and the directory search (4Eh/4Fh).
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "platform/dos/dos_files.h"
#include "platform/emulator/dos_machine.h"

namespace platform::emulator {

namespace {

// The DTA's reserved bytes name the search: a mark, the search's number
// and the next entry's index.
constexpr std::uint16_t search_mark = 0x5344;

void write_found(DosMachine& m, const Search& s, std::size_t index) {
  const FoundFile& f = s.found[index];
  const std::uint16_t seg = m.dta_seg;
  const std::uint16_t off = m.dta_off;
  m.set_byte(seg, static_cast<std::uint16_t>(off + 0x15), f.attributes);
  std::uint16_t time = 0;
  std::uint16_t date = 0x21;  // 1 January 1980 when the host has no time
  if (!DosFiles::is_device_name(f.name) && f.name != "." && f.name != "..") {
    if (std::FILE* file = m.services.dos.open(s.directory + f.name, "rb")) {
      struct stat st {};
      if (fstat(fileno(file), &st) == 0) {
        std::tm tm{};
        localtime_r(&st.st_mtime, &tm);
        time = static_cast<std::uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
        date = static_cast<std::uint16_t>(std::max(0, tm.tm_year - 80) << 9 |
                                          (tm.tm_mon + 1) << 5 | tm.tm_mday);
      }
      std::fclose(file);
    }
  }
  m.set_word(seg, static_cast<std::uint16_t>(off + 0x16), time);
  m.set_word(seg, static_cast<std::uint16_t>(off + 0x18), date);
  m.set_word(seg, static_cast<std::uint16_t>(off + 0x1A), static_cast<std::uint16_t>(f.size));
  m.set_word(seg, static_cast<std::uint16_t>(off + 0x1C), static_cast<std::uint16_t>(f.size >> 16));
  for (std::size_t i = 0; i < 13; ++i) {
    const std::uint8_t c = i < f.name.size() ? static_cast<std::uint8_t>(f.name[i]) : 0;
    m.set_byte(seg, static_cast<std::uint16_t>(off + 0x1E + i), c);
  }
  m.set_word(seg, static_cast<std::uint16_t>(off + 0x0D), search_mark);
  m.set_word(seg, static_cast<std::uint16_t>(off + 0x11), static_cast<std::uint16_t>(index + 1));
}

void find_first(DosMachine& m, Regs& r) {
  const std::string pattern = m.text(r.ds, r.dx);
  const auto mask = static_cast<std::uint8_t>(r.cx);
  if (pattern.empty()) {
    m.fail(r, dos_error::path_not_found);
    return;
  }
  if (mask == 0x08) {  // only the volume label: drives have none
    m.fail(r, dos_error::no_more_files);
    return;
  }
  auto found = m.services.dos.find_files(pattern, mask & ~0x08);
  if (!found || found->empty()) {
    m.fail(r, found.error == ENOTDIR || found.error == EINVAL || found.error == ENXIO
                  ? dos_error::path_not_found
                  : dos_error::no_more_files);
    return;
  }
  Search s;
  const auto sep = pattern.find_last_of("\\/:");
  s.directory = sep == std::string::npos ? std::string() : pattern.substr(0, sep + 1);
  s.found = std::move(*found);
  const std::uint16_t slot = m.keep_search(std::move(s));
  m.set_word(m.dta_seg, static_cast<std::uint16_t>(m.dta_off + 0x0F), slot);
  write_found(m, m.searches[slot], 0);
  m.succeed(r);
}

void find_next(DosMachine& m, Regs& r) {
  const std::uint16_t seg = m.dta_seg;
  const std::uint16_t off = m.dta_off;
  const std::uint16_t slot = m.word(seg, static_cast<std::uint16_t>(off + 0x0F));
  const std::uint16_t index = m.word(seg, static_cast<std::uint16_t>(off + 0x11));
  if (m.word(seg, static_cast<std::uint16_t>(off + 0x0D)) != search_mark ||
      slot >= m.searches.size() || index >= m.searches[slot].found.size()) {
    m.fail(r, dos_error::no_more_files);
    return;
  }
  write_found(m, m.searches[slot], index);
  m.succeed(r);
}

void current_directory(DosMachine& m, Regs& r) {
  const auto dir = m.services.dos.current_directory(r.dl());
  if (!dir) {
    m.fail(r, dos_error::invalid_drive);
    return;
  }
  // Without the drive and the first backslash: "C:\DEMO" gives "DEMO".
  const std::string path = dir->size() > 3 ? dir->substr(3) : std::string();
  for (std::size_t i = 0; i <= path.size() && i < 64; ++i) {
    m.set_byte(r.ds, static_cast<std::uint16_t>(r.si + i),
               i < path.size() ? static_cast<std::uint8_t>(path[i]) : 0);
  }
  r.ax = 0x0100;
  m.succeed(r);
}

}  // namespace

bool int21_is_folders(std::uint8_t ah) {
  return ah == 0x0D || ah == 0x0E || ah == 0x19 || ah == 0x1A || ah == 0x2F || ah == 0x36 ||
         (ah >= 0x39 && ah <= 0x3B) || ah == 0x47 || ah == 0x4E || ah == 0x4F;
}

void int21_folders(DosMachine& m, Regs& r) {
  DosFiles& dos = m.services.dos;
  switch (r.ah()) {
    case 0x0D:
      for (auto& f : m.open_files) {
        if (f && f->file != nullptr) std::fflush(f->file);
      }
      return;
    case 0x0E: r.set_al(static_cast<std::uint8_t>(dos.select_drive(r.dl()))); return;
    case 0x19: r.set_al(static_cast<std::uint8_t>(dos.current_drive())); return;
    case 0x1A:
      m.dta_seg = r.ds;
      m.dta_off = r.dx;
      return;
    case 0x2F:
      r.es = m.dta_seg;
      r.bx = m.dta_off;
      return;
    case 0x36: {
      const auto free = dos.disk_free(r.dl());
      if (!free) {
        r.ax = 0xFFFF;
        return;
      }
      r.ax = free->sectors_per_cluster;
      r.bx = free->free_clusters;
      r.cx = free->bytes_per_sector;
      r.dx = free->total_clusters;
      return;
    }
    case 0x39:
    case 0x3A:
    case 0x3B: {
      const std::string name = m.text(r.ds, r.dx);
      if (name.empty() || dos_names::has_wildcard(name)) {
        m.fail(r, dos_error::path_not_found);
        return;
      }
      Result<void> done;
      if (r.ah() == 0x39) {
        done = dos.make_directory(name);
      } else if (r.ah() == 0x3A) {
        const auto here = dos.full_path(".");
        const auto there = dos.full_path(name);
        if (here && there && dos_names::iequals(*here, *there)) {
          m.fail(r, dos_error::current_directory);
          return;
        }
        done = dos.remove_directory(name);
      } else {
        done = dos.change_directory(name);
      }
      if (!done) {
        m.fail(r, r.ah() == 0x3B ? dos_error::path_not_found
                                 : dos_error_of(done.error, dos_error::path_not_found));
        return;
      }
      m.succeed(r);
      return;
    }
    case 0x47: current_directory(m, r); return;
    case 0x4E: find_first(m, r); return;
    case 0x4F: find_next(m, r); return;
    default:
      m.unserved("DOS function", 0x21, r);
  }
}

std::uint16_t DosMachine::keep_search(Search s) {
  std::size_t slot = searches.size();
  if (slot >= searches_max) {
    slot = next_search % searches_max;
    searches[slot] = std::move(s);
  } else {
    searches.push_back(std::move(s));
  }
  ++next_search;
  return static_cast<std::uint16_t>(slot);
}

}  // namespace platform::emulator
