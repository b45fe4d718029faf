// Loading a program: its environment block, its PSP (command tail, two FCBs,
// the handles it inherits) and its image, a .COM at PSP:0100h or an MZ .EXE
// with its relocations, in the memory blocks DOS gives it.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos/dos_files.h"
#include "platform/emulator/dos_machine.h"
#include "platform/emulator/fcb_names.h"

namespace platform::emulator {

namespace {

constexpr std::size_t program_bytes_max = 640 * 1024;

struct MzHeader {
  std::uint16_t last_page, pages, relocations, header_paragraphs, min_alloc, max_alloc, ss, sp,
      checksum, ip, cs, relocation_table;
};

std::uint16_t le16(const std::string& data, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(data[at]) |
                                    static_cast<std::uint8_t>(data[at + 1]) << 8);
}

// The whole file, or a DOS error.
std::uint16_t read_program(DosFiles& dos, const std::string& path, std::string& out) {
  std::FILE* f = dos.open(path, "rb");
  if (f == nullptr) return dos_error_of(errno);
  out.resize(program_bytes_max + 1);
  const std::size_t n = std::fread(out.data(), 1, out.size(), f);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return dos_error::access_denied;
  out.resize(n);
  if (n > program_bytes_max) return dos_error::insufficient_memory;
  return 0;
}

std::string base_name(const std::string& path) {
  const auto sep = path.find_last_of("\\/:");
  return dos_names::upper(sep == std::string::npos ? path : path.substr(sep + 1));
}

void name_block(DosMachine& m, std::uint16_t segment, const std::string& name) {
  const std::string stem = name.substr(0, name.find('.'));
  for (std::uint16_t i = 0; i < 8; ++i) {
    m.set_byte(static_cast<std::uint16_t>(segment - 1), static_cast<std::uint16_t>(8 + i),
               i < stem.size() ? static_cast<std::uint8_t>(stem[i]) : 0);
  }
}

}  // namespace

bool is_mz(std::string_view head) {
  return head.size() >= 2 && ((head[0] == 'M' && head[1] == 'Z') || (head[0] == 'Z' && head[1] == 'M'));
}

std::uint16_t DosMachine::load(const std::string& dos_path, std::string_view tail,
                               std::uint16_t env_seg, Regs& r) {
  std::string image;
  if (const std::uint16_t error = read_program(services.dos, dos_path, image); error != 0)
    return error;
  const auto full = services.dos.full_path(dos_path);
  const std::string path = full ? *full : dos_names::upper(dos_path);
  const std::string name = base_name(path);

  // The environment: the parent's (or the one EXEC names), then a count of
  // 1 and the program's full path.
  // A block is its strings, each ending in 0, and one 0 more (a block
  // without strings is that 0 alone).
  std::string env;
  const std::uint16_t from = env_seg != 0 ? env_seg : word(current_psp, 0x2C);
  if (current_psp == shell_psp && env_seg == 0) {
    env = services.environment ? services.environment() : std::string();
  } else if (from != 0) {
    for (std::uint32_t i = 0; i < 0x8000; ++i) {
      const char c = static_cast<char>(byte(from, static_cast<std::uint16_t>(i)));
      env += c;
      if (c == '\0' && (i == 0 || env[i - 1] == '\0')) break;
    }
  }
  if (env.empty()) env.assign(1, '\0');
  if (env.size() > 1 && env.back() == '\0' && env[env.size() - 2] != '\0') env += '\0';
  if (env.back() != '\0') env += std::string(2, '\0');
  if (env.size() > 0x8000) return dos_error::invalid_environment;
  env += '\x01';
  env += '\0';
  env += path;
  env += '\0';
  std::uint16_t largest = 0;
  std::uint16_t env_block = 0;
  const auto env_paragraphs = static_cast<std::uint16_t>((env.size() + 15) / 16);
  if (const std::uint16_t e = allocate(env_paragraphs, 0xFFFF, env_block, largest); e != 0) return e;

  // The program's block: all of the largest block for a .COM, what the
  // header asks for an .EXE.
  const bool exe = is_mz(image) && image.size() >= 0x1C;
  MzHeader h{};
  std::size_t module_offset = 0;
  std::size_t module_bytes = image.size();
  std::uint32_t need = 0x10 + (image.size() + 15) / 16 + 0x10;  // PSP, image, a little stack
  std::uint32_t want = 0xFFFF;
  if (exe) {
    h = {le16(image, 2), le16(image, 4), le16(image, 6), le16(image, 8), le16(image, 10),
         le16(image, 12), le16(image, 14), le16(image, 16), le16(image, 18), le16(image, 20),
         le16(image, 22), le16(image, 24)};
    module_offset = static_cast<std::size_t>(h.header_paragraphs) * 16;
    std::size_t end = static_cast<std::size_t>(h.pages) * 512;
    if (h.last_page != 0 && end >= 512) end -= 512 - (h.last_page & 511);
    end = std::min(end, image.size());
    if (module_offset > end) {
      (void)release(env_block);
      return dos_error::invalid_format;
    }
    module_bytes = end - module_offset;
    const std::uint32_t module_paragraphs = static_cast<std::uint32_t>((module_bytes + 15) / 16);
    need = 0x10 + module_paragraphs + h.min_alloc;
    want = std::min<std::uint32_t>(0xFFFF, 0x10 + module_paragraphs + h.max_alloc);
    if (h.min_alloc == 0 && h.max_alloc == 0) want = 0xFFFF;  // loaded high: all of it
    want = std::max(want, need);
  } else if (image.size() > 0xFF00) {
    (void)release(env_block);
    return dos_error::insufficient_memory;
  }
  std::uint16_t psp = 0;
  if (allocate(static_cast<std::uint16_t>(std::min<std::uint32_t>(want, 0xFFFF)), 0xFFFF, psp,
               largest) != 0) {
    if (largest < need || allocate(largest, 0xFFFF, psp, largest) != 0) {
      (void)release(env_block);
      return dos_error::insufficient_memory;
    }
  }
  const std::uint16_t block_size = word(static_cast<std::uint16_t>(psp - 1), 3);

  set_word(static_cast<std::uint16_t>(env_block - 1), 1, psp);
  set_word(static_cast<std::uint16_t>(psp - 1), 1, psp);
  name_block(*this, psp, name);
  name_block(*this, env_block, name);
  std::memcpy(memory() + linear(env_block, 0), env.data(), env.size());

  // The PSP.
  std::memset(memory() + linear(psp, 0), 0, 0x100);
  set_word(psp, 0x00, 0x20CD);  // INT 20h
  set_word(psp, 0x02, static_cast<std::uint16_t>(psp + block_size));
  set_word(psp, 0x16, current_psp);
  // The Ctrl+C and critical-error vectors as the program starts: DOS puts
  // them back as it ends, so that a handler it set does not outlive it.
  for (const auto& [at, n] : saved_vectors) {
    set_word(psp, at, word(0, static_cast<std::uint16_t>(4 * n)));
    set_word(psp, static_cast<std::uint16_t>(at + 2), word(0, static_cast<std::uint16_t>(4 * n + 2)));
  }
  for (std::uint16_t i = 0; i < 20; ++i) {
    const std::uint8_t slot = byte(current_psp, static_cast<std::uint16_t>(0x18 + i));
    set_byte(psp, static_cast<std::uint16_t>(0x18 + i), slot);
    if (slot < open_files.size() && open_files[slot]) ++open_files[slot]->users;
  }
  set_word(psp, 0x2C, env_block);
  set_word(psp, 0x32, 20);
  set_word(psp, 0x34, 0x18);
  set_word(psp, 0x36, psp);
  set_byte(psp, 0x50, 0xCD);  // INT 21h; RETF: the far call into DOS
  set_byte(psp, 0x51, 0x21);
  set_byte(psp, 0x52, 0xCB);
  std::string t(tail.substr(0, 126));
  set_byte(psp, 0x80, static_cast<std::uint8_t>(t.size()));
  for (std::size_t i = 0; i < t.size(); ++i)
    set_byte(psp, static_cast<std::uint16_t>(0x81 + i), static_cast<std::uint8_t>(t[i]));
  set_byte(psp, static_cast<std::uint16_t>(0x81 + t.size()), '\r');
  std::array<std::uint8_t, 2> valid{};
  std::size_t at = 0;
  for (int k = 0; k < 2; ++k) {
    std::array<std::uint8_t, 12> fcb{};
    valid[k] = parse_fcb_name(t, at, fcb, 0x01, services.dos);
    for (std::size_t i = 0; i < fcb.size(); ++i)
      set_byte(psp, static_cast<std::uint16_t>((k == 0 ? 0x5C : 0x6C) + i), fcb[i]);
    // The second name starts after the first argument's delimiters.
    while (at < t.size() && t[at] != ' ' && t[at] != '\t') ++at;
  }

  Regs start{};
  start.ax = static_cast<std::uint16_t>((valid[1] == 0xFF ? 0xFF00 : 0) | (valid[0] == 0xFF ? 0xFF : 0));
  start.ds = psp;
  start.es = psp;
  start.flags = 0x0202;
  if (exe) {
    const auto load_seg = static_cast<std::uint16_t>(psp + 0x10);
    const std::size_t room = static_cast<std::size_t>(block_size - 0x10) * 16;
    std::memcpy(memory() + linear(load_seg, 0), image.data() + module_offset,
                std::min(module_bytes, room));
    for (std::uint32_t i = 0; i < h.relocations; ++i) {
      const std::size_t entry = h.relocation_table + 4u * i;
      if (entry + 4 > image.size()) break;
      const std::uint32_t target = linear(static_cast<std::uint16_t>(load_seg + le16(image, entry + 2)),
                                          le16(image, entry));
      if (target + 1 >= memory_bytes) continue;
      const std::uint16_t v = static_cast<std::uint16_t>(memory()[target] | memory()[target + 1] << 8);
      const auto fixed = static_cast<std::uint16_t>(v + load_seg);
      memory()[target] = static_cast<std::uint8_t>(fixed);
      memory()[target + 1] = static_cast<std::uint8_t>(fixed >> 8);
    }
    start.cs = static_cast<std::uint16_t>(load_seg + h.cs);
    start.ip = h.ip;
    start.ss = static_cast<std::uint16_t>(load_seg + h.ss);
    start.sp = h.sp;
  } else {
    std::memcpy(memory() + linear(psp, 0x100), image.data(), image.size());
    start.cs = psp;
    start.ip = 0x100;
    start.ss = psp;
    const std::uint32_t top = std::min<std::uint32_t>(0x10000, static_cast<std::uint32_t>(block_size) * 16);
    start.sp = static_cast<std::uint16_t>(top - 2);
    set_word(psp, start.sp, 0);  // a RET at the end goes to PSP:0000, INT 20h
  }
  wrote(linear(psp, 0), static_cast<std::size_t>(block_size) * 16);

  Process p;
  p.psp = psp;
  p.name = name;
  p.dta_seg = dta_seg;
  p.dta_off = dta_off;
  processes.push_back(std::move(p));
  current_psp = psp;
  dta_seg = psp;
  dta_off = 0x80;
  r = start;
  return 0;
}

std::uint16_t DosMachine::load_overlay(const std::string& dos_path, std::uint16_t segment,
                                       std::uint16_t relocation) {
  std::string image;
  if (const std::uint16_t error = read_program(services.dos, dos_path, image); error != 0)
    return error;
  std::size_t module_offset = 0;
  std::size_t module_bytes = image.size();
  MzHeader h{};
  const bool exe = is_mz(image) && image.size() >= 0x1C;
  if (exe) {
    h.last_page = le16(image, 2);
    h.pages = le16(image, 4);
    h.relocations = le16(image, 6);
    h.header_paragraphs = le16(image, 8);
    h.relocation_table = le16(image, 24);
    module_offset = static_cast<std::size_t>(h.header_paragraphs) * 16;
    std::size_t end = static_cast<std::size_t>(h.pages) * 512;
    if (h.last_page != 0 && end >= 512) end -= 512 - (h.last_page & 511);
    end = std::min(end, image.size());
    if (module_offset > end) return dos_error::invalid_format;
    module_bytes = end - module_offset;
  }
  // The overlay goes into memory DOS gave out, above the first block and
  // below the end of conventional memory.
  const std::uint32_t start = linear(segment, 0);
  if (segment <= first_block || start + module_bytes > linear(memory_top, 0))
    return dos_error::insufficient_memory;
  std::memcpy(memory() + start, image.data() + module_offset, module_bytes);
  for (std::uint32_t i = 0; exe && i < h.relocations; ++i) {
    const std::size_t entry = h.relocation_table + 4u * i;
    if (entry + 4 > image.size()) break;
    const std::uint32_t target =
        linear(static_cast<std::uint16_t>(segment + le16(image, entry + 2)), le16(image, entry));
    if (target < start || target + 1 >= start + module_bytes) continue;
    const auto v = static_cast<std::uint16_t>(memory()[target] | memory()[target + 1] << 8);
    const auto fixed = static_cast<std::uint16_t>(v + relocation);
    memory()[target] = static_cast<std::uint8_t>(fixed);
    memory()[target + 1] = static_cast<std::uint8_t>(fixed >> 8);
  }
  wrote(start, module_bytes);
  return 0;
}

}  // namespace platform::emulator
