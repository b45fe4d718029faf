// INT 21h processes and memory: terminate (00h, 4Ch), EXEC (4B00h, 4B01h,
// 4B03h), the
// return code (4Dh), the PSP (50h, 51h, 62h), memory blocks (48h-4Ah), and
// the refusal of staying resident (31h).
#include <cerrno>

#include "platform/dos/dos_files.h"
#include "platform/emulator/dos_machine.h"

namespace platform::emulator {

namespace {

std::string base_name(const std::string& path) {
  const auto sep = path.find_last_of("\\/:");
  return dos_names::upper(sep == std::string::npos ? path : path.substr(sep + 1));
}

bool ends_with(const std::string& s, std::string_view end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// 4B00h: a DOS program becomes a child process here; a batch file,
// COMMAND.COM /C or a host program goes to the command interpreter, which
// runs it between two slices of the CPU. 4B01h (run = false) loads the
// program as a process of its own, current now, and gives its caller the
// registers it would start with (the word at its SS:SP holds its AX); when
// the caller has started it and it ends, its caller goes on after the EXEC,
// as DOS returns there. Only DOS programs can be loaded so.
void exec(DosMachine& m, Regs& r, bool run) {
  const std::string name = m.text(r.ds, r.dx);
  const std::uint16_t block_seg = r.es;
  const std::uint16_t block_off = r.bx;
  const std::uint16_t env = m.word(block_seg, block_off);
  const std::uint16_t tail_off = m.word(block_seg, static_cast<std::uint16_t>(block_off + 2));
  const std::uint16_t tail_seg = m.word(block_seg, static_cast<std::uint16_t>(block_off + 4));
  const std::uint8_t tail_length = std::min<std::uint8_t>(m.byte(tail_seg, tail_off), 126);
  std::string tail;
  for (std::uint16_t i = 0; i < tail_length; ++i) {
    const char c = static_cast<char>(m.byte(tail_seg, static_cast<std::uint16_t>(tail_off + 1 + i)));
    if (c == '\r') break;
    tail += c;
  }
  const std::string base = base_name(name);
  std::optional<std::string> line;
  if (base == "COMMAND.COM" || base == "COMMAND") {
    std::string_view rest = tail;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    if (rest.size() < 2 || rest[0] != '/' || (rest[1] != 'C' && rest[1] != 'c')) {
      m.stop(m.program_name() + ": an interactive COMMAND.COM is not available");
      return;
    }
    line = std::string(rest.substr(2));
  } else if (ends_with(base, ".BAT")) {
    line = name + tail;
  } else {
    std::FILE* f = m.services.dos.open(name, "rb");
    if (f == nullptr) {
      m.fail(r, dos_error_of(errno));
      return;
    }
    char head[4] = {};
    const std::size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (!is_dos_program(std::string_view(head, n))) line = name + tail;
  }
  if (line && !run) {
    m.fail(r, dos_error::invalid_format);
    return;
  }
  r.set_carry(false);
  if (line) {
    m.pending_command = *line;
    m.stop_cpu();
    return;
  }
  Regs parent = r;
  const std::uint16_t fcb1_off = m.word(block_seg, static_cast<std::uint16_t>(block_off + 6));
  const std::uint16_t fcb1_seg = m.word(block_seg, static_cast<std::uint16_t>(block_off + 8));
  const std::uint16_t fcb2_off = m.word(block_seg, static_cast<std::uint16_t>(block_off + 10));
  const std::uint16_t fcb2_seg = m.word(block_seg, static_cast<std::uint16_t>(block_off + 12));
  Regs child;
  if (const std::uint16_t error = m.load(name, tail, env, child); error != 0) {
    m.fail(r, error);
    return;
  }
  // The FCBs the parent gave, over those parsed from the tail.
  const std::uint16_t psp = m.current_psp;
  auto copy_fcb = [&](std::uint16_t seg, std::uint16_t off, std::uint16_t to) {
    if (seg == 0xFFFF || (seg == 0 && off == 0)) return;
    for (std::uint16_t i = 0; i < 16; ++i)
      m.set_byte(psp, static_cast<std::uint16_t>(to + i), m.byte(seg, static_cast<std::uint16_t>(off + i)));
  };
  copy_fcb(fcb1_seg, fcb1_off, 0x5C);
  copy_fcb(fcb2_seg, fcb2_off, 0x6C);
  parent.ax = 0;
  m.processes.back().parent = parent;
  m.set_word(psp, 0x2E, parent.sp);
  m.set_word(psp, 0x30, parent.ss);
  m.set_word(psp, 0x0A, parent.ip);  // where the parent goes on when it ends
  m.set_word(psp, 0x0C, parent.cs);
  if (run) {
    r = child;
    return;
  }
  child.sp = static_cast<std::uint16_t>(child.sp - 2);
  m.set_word(child.ss, child.sp, child.ax);
  m.set_word(block_seg, static_cast<std::uint16_t>(block_off + 0x0E), child.sp);
  m.set_word(block_seg, static_cast<std::uint16_t>(block_off + 0x10), child.ss);
  m.set_word(block_seg, static_cast<std::uint16_t>(block_off + 0x12), child.ip);
  m.set_word(block_seg, static_cast<std::uint16_t>(block_off + 0x14), child.cs);
  r.ax = 0;
  r.set_carry(false);
}

// 4B03h: a program file's image at a segment its caller gives (an .EXE's
// load module with its relocations moved by the caller's factor), no
// process made.
void load_overlay(DosMachine& m, Regs& r) {
  const std::string name = m.text(r.ds, r.dx);
  const std::uint16_t segment = m.word(r.es, r.bx);
  const std::uint16_t relocation = m.word(r.es, static_cast<std::uint16_t>(r.bx + 2));
  if (const std::uint16_t error = m.load_overlay(name, segment, relocation); error != 0) {
    m.fail(r, error);
    return;
  }
  m.succeed(r);
}

}  // namespace

void DosMachine::terminate(std::uint8_t code, std::uint8_t type) {
  if (processes.empty()) {
    ended = true;
    stop_cpu();
    return;
  }
  const Process p = processes.back();
  ctrl_c_calls.clear();  // a handler that ends its program never returns
  for (const auto& [at, n] : saved_vectors) {
    set_word(0, static_cast<std::uint16_t>(4 * n), word(p.psp, at));
    set_word(0, static_cast<std::uint16_t>(4 * n + 2), word(p.psp, static_cast<std::uint16_t>(at + 2)));
  }
  close_all_handles(p.psp);
  release_owned_by(p.psp);
  processes.pop_back();
  last_return = static_cast<std::uint16_t>(type << 8 | code);
  if (processes.empty()) {
    exit_code = code;
    completed = type == 0;
    ended = true;
    current_psp = shell_psp;
    stop_cpu();
    return;
  }
  current_psp = processes.back().psp;
  dta_seg = p.dta_seg;
  dta_off = p.dta_off;
  Regs back = p.parent;
  back.set_carry(false);
  resume = back;
}

bool int21_is_process(std::uint8_t ah) {
  return ah == 0x00 || ah == 0x31 || (ah >= 0x48 && ah <= 0x4D) || ah == 0x50 || ah == 0x51 ||
         ah == 0x62;
}

void int21_process(DosMachine& m, Regs& r) {
  switch (r.ah()) {
    case 0x00: m.terminate(0, 0); return;
    case 0x4C: m.terminate(r.al(), 0); return;
    case 0x31:
      m.stop(m.program_name() + ": staying resident (DOS function 21h AH=31h) is not available");
      return;
    case 0x48: {
      std::uint16_t seg = 0;
      std::uint16_t largest = 0;
      if (const std::uint16_t e = m.allocate(r.bx, m.current_psp, seg, largest); e != 0) {
        m.fail(r, e);
        r.bx = largest;
        return;
      }
      r.ax = seg;
      m.succeed(r);
      return;
    }
    case 0x49:
      if (const std::uint16_t e = m.release(r.es); e != 0) {
        m.fail(r, e);
      } else {
        m.succeed(r);
      }
      return;
    case 0x4A: {
      std::uint16_t largest = 0;
      if (const std::uint16_t e = m.resize(r.es, r.bx, largest); e != 0) {
        m.fail(r, e);
        r.bx = largest;
        return;
      }
      // The PSP's word of the top of memory follows the program's block.
      if (r.es == m.current_psp)
        m.set_word(r.es, 0x02, static_cast<std::uint16_t>(r.es + r.bx));
      m.succeed(r);
      return;
    }
    case 0x4B:
      if (r.al() == 0x00 || r.al() == 0x01) {
        exec(m, r, r.al() == 0x00);
      } else if (r.al() == 0x03) {
        load_overlay(m, r);
      } else {
        m.unserved("DOS function", 0x21, r, true);
      }
      return;
    case 0x4D:
      r.ax = m.last_return;
      m.last_return = 0;
      m.succeed(r);
      return;
    case 0x50: m.current_psp = r.bx; return;
    case 0x51:
    case 0x62: r.bx = m.current_psp; return;
    default:
      m.unserved("DOS function", 0x21, r);
  }
}

}  // namespace platform::emulator
