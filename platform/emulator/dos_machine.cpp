// The emulated PC: its memory and CPU on the emulator library, the
// interrupt hook that sends each INT to its service, and the run loop.
#include "platform/emulator/dos_machine.h"

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/base/base.h"
#include "platform/console/console.h"
#include "platform/emulator/unicorn_calls.h"

namespace platform::emulator {

namespace {

// How long the CPU runs before the loop looks for ending signals and shows
// the screen: a program that never calls DOS is still ended at once.
constexpr auto slice = std::chrono::milliseconds(10);

void* new_memory() {
  void* p = std::aligned_alloc(4096, memory_bytes);
  if (p != nullptr) std::memset(p, 0, memory_bytes);
  return p;
}

void on_interrupt(uc_engine*, std::uint32_t number, void* user) {
  const InOurCode here;
  static_cast<DosMachine*>(user)->interrupt(number);
}

// At the start of each block of code: the CPU returns to the run loop when
// the watchdog says a slice is over. Stopped here, between two blocks, the
// CPU goes on exactly where it left off; the library's own time-out stops
// it anywhere, and an instruction that had written memory then runs again.
void on_block(uc_engine*, std::uint64_t address, std::uint32_t size, void* user) {
  const InOurCode here;
  auto& m = *static_cast<DosMachine*>(user);
  m.ran_code(address, size);
  m.end_slice_if_due();
}

std::uint32_t on_in(uc_engine*, std::uint32_t port, int size, void* user) {
  const InOurCode here;
  auto& m = *static_cast<DosMachine*>(user);
  const std::uint32_t low = m.port_in(static_cast<std::uint16_t>(port));
  if (size == 1) return low;
  const std::uint32_t high = m.port_in(static_cast<std::uint16_t>(port + 1));
  return size == 2 ? (low | high << 8) : (low | high << 8 | 0xFFFF0000u);
}

void on_out(uc_engine*, std::uint32_t port, int size, std::uint32_t value, void* user) {
  const InOurCode here;
  auto& m = *static_cast<DosMachine*>(user);
  m.port_out(static_cast<std::uint16_t>(port), static_cast<std::uint8_t>(value));
  if (size >= 2) m.port_out(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
}

using RegField = std::pair<int, std::uint16_t Regs::*>;

// What a handle's read or write takes and answers in: read first at every
// call, the rest only for the calls that need them.
constexpr std::array<RegField, 6> transfer_regs = {{
    {UC_X86_REG_AX, &Regs::ax}, {UC_X86_REG_BX, &Regs::bx}, {UC_X86_REG_CX, &Regs::cx},
    {UC_X86_REG_DX, &Regs::dx}, {UC_X86_REG_DS, &Regs::ds}, {UC_X86_REG_FLAGS, &Regs::flags}}};
constexpr std::array<RegField, 8> other_regs = {{
    {UC_X86_REG_SI, &Regs::si}, {UC_X86_REG_DI, &Regs::di}, {UC_X86_REG_BP, &Regs::bp},
    {UC_X86_REG_SP, &Regs::sp}, {UC_X86_REG_ES, &Regs::es}, {UC_X86_REG_SS, &Regs::ss},
    {UC_X86_REG_CS, &Regs::cs}, {UC_X86_REG_IP, &Regs::ip}}};

// Reads the fields into r; the addresses go straight where the library
// reads them.
template <std::size_t N>
void read_fields(const UnicornCalls& uc, uc_engine* engine, Regs& r,
                 const std::array<RegField, N>& fields) {
  std::array<int, N> ids{};
  std::array<void*, N> values{};
  for (std::size_t i = 0; i < N; ++i) {
    ids[i] = fields[i].first;
    values[i] = &(r.*fields[i].second);
  }
  uc.reg_read_batch(engine, ids.data(), values.data(), static_cast<int>(N));
}

}  // namespace

std::atomic<bool> slice_end_at_every_block{false};

std::uint16_t dos_error_of(int error, std::uint16_t not_found) {
  switch (error) {
    case ENOENT: return not_found;
    case ENOTDIR: return dos_error::path_not_found;
    case EACCES: case EISDIR: case EEXIST: case EPERM: case ENOTEMPTY: return dos_error::access_denied;
    case ENXIO: return dos_error::invalid_drive;
    case EROFS: return dos_error::write_protected;
    case EMFILE: case ENFILE: return dos_error::too_many_open_files;
    case EXDEV: return dos_error::not_same_device;
    case EINVAL: case ENAMETOOLONG: return dos_error::path_not_found;
    case ENODEV: return dos_error::file_not_found;
    default: return dos_error::access_denied;
  }
}

DosMachine::DosMachine(DosProgramServices& s, const UnicornCalls& calls)
    : services(s), uc_(calls), memory_(static_cast<std::uint8_t*>(new_memory()), std::free) {
  if (!memory_) {
    failure_ = "Insufficient memory";
    return;
  }
  if (uc_.open(UC_ARCH_X86, UC_MODE_16, &engine_) != UC_ERR_OK) {
    engine_ = nullptr;
    failure_ = "the CPU emulator cannot be started";
    return;
  }
  uc_hook hook{};
  if (uc_.mem_map_ptr(engine_, 0, memory_bytes, UC_PROT_ALL, memory_.get()) != UC_ERR_OK ||
      uc_.hook_add(engine_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(on_interrupt), this, 1,
                   0) != UC_ERR_OK ||
      uc_.hook_add(engine_, &hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(on_block), this, 1,
                   0) != UC_ERR_OK ||
      uc_.hook_add(engine_, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(on_in), this, 1, 0,
                   UC_X86_INS_IN) != UC_ERR_OK ||
      uc_.hook_add(engine_, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(on_out), this, 1, 0,
                   UC_X86_INS_OUT) != UC_ERR_OK) {
    failure_ = "the CPU emulator cannot be set up";
  }
}

void DosMachine::start_watchdog() {
  // The watchdog takes no signal: the ending signals must wake the waits of
  // the thread that runs the program.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  watchdog_ = std::thread([this] {
    std::unique_lock<std::mutex> lock(watchdog_mutex_);
    while (!watchdog_done_) {
      watchdog_wake_.wait_for(lock, slice);
      slice_over_.store(true, std::memory_order_relaxed);
    }
  });
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void DosMachine::end_slice_if_due() {
  // The first block of a slice always runs: the watchdog's word may have
  // come while the loop was between two slices (a loaded machine leaves the
  // thread waiting longer than a slice), and a slice ended before its
  // first block would leave the program where it was, slice after slice.
  if (!slice_began_) {
    slice_began_ = true;
    return;
  }
  // Looked at before it is taken: a plain read costs a block nothing.
  if ((slice_over_.load(std::memory_order_relaxed) &&
       slice_over_.exchange(false, std::memory_order_relaxed)) ||
      slice_end_at_every_block.load(std::memory_order_relaxed))
    uc_.emu_stop(engine_);
}

void DosMachine::stop_watchdog() {
  if (!watchdog_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(watchdog_mutex_);
    watchdog_done_ = true;
  }
  watchdog_wake_.notify_all();
  watchdog_.join();
}

DosMachine::~DosMachine() {
  stop_watchdog();
  for (auto& f : open_files) {
    if (f && f->owned && f->file != nullptr) std::fclose(f->file);
  }
  if (engine_ != nullptr) uc_.close(engine_);
}

std::uint16_t DosMachine::word(std::uint16_t seg, std::uint16_t off) const {
  return static_cast<std::uint16_t>(memory_[linear(seg, off)] |
                                    memory_[linear(seg, static_cast<std::uint16_t>(off + 1))] << 8);
}

void DosMachine::set_word(std::uint16_t seg, std::uint16_t off, std::uint16_t v) {
  memory_[linear(seg, off)] = static_cast<std::uint8_t>(v);
  memory_[linear(seg, static_cast<std::uint16_t>(off + 1))] = static_cast<std::uint8_t>(v >> 8);
}

std::string DosMachine::text(std::uint16_t seg, std::uint16_t off, std::size_t max) const {
  std::string out;
  for (std::size_t i = 0; i < max; ++i) {
    const char c = static_cast<char>(byte(seg, static_cast<std::uint16_t>(off + i)));
    if (c == '\0') break;
    out += c;
  }
  return out;
}

std::optional<std::span<std::uint8_t>> DosMachine::bytes(std::uint16_t seg, std::uint16_t off,
                                                          std::size_t n) {
  const std::uint32_t start = linear(seg, off);
  if (start + n > memory_bytes) return std::nullopt;
  return std::span<std::uint8_t>(memory_.get() + start, n);
}

void DosMachine::ran_code(std::uint64_t address, std::uint32_t size) {
  // A block the library could not translate whole may give no size; the
  // longest instruction is then taken for it.
  const std::uint64_t end = address + std::max<std::uint32_t>(size, 16);
  const std::uint64_t first = address / code_grain;
  const std::uint64_t last = std::min<std::uint64_t>((end - 1) / code_grain, code_grains - 1);
  // A word of grains at a time: a block mostly lies in one or two grains.
  for (std::uint64_t g = first; g <= last; g = (g / 64 + 1) * 64) {
    const std::uint64_t top = std::min<std::uint64_t>(last, g / 64 * 64 + 63);
    const std::uint64_t bits = (~std::uint64_t{0} >> (63 - top % 64)) & (~std::uint64_t{0} << (g % 64));
    code_seen_[g / 64] |= bits;
  }
}

void DosMachine::wrote(std::uint32_t start, std::size_t n) {
  if (n == 0 || engine_ == nullptr || start >= memory_bytes) return;
  n = std::min<std::size_t>(n, memory_bytes - start);
  // Only where the CPU has run code can there be a translation to throw
  // away: a program's buffers, the screen and fresh memory have none, and
  // the library's removal is a costly walk of its tables for each read.
  const std::uint32_t first = start / code_grain;
  const std::uint32_t last = static_cast<std::uint32_t>((start + n - 1) / code_grain);
  // A word of grains at a time: a sector's read spans one or two.
  bool code = false;
  for (std::uint32_t g = first; g <= last && !code; g = (g / 64 + 1) * 64) {
    const std::uint32_t top = std::min(last, g / 64 * 64 + 63);
    const std::uint64_t bits = (~std::uint64_t{0} >> (63 - top % 64)) & (~std::uint64_t{0} << (g % 64));
    code = (code_seen_[g / 64] & bits) != 0;
  }
  if (!code) return;
  uc_.ctl(engine_, UC_CTL_WRITE(UC_CTL_TB_REMOVE_CACHE, 2), static_cast<std::uint64_t>(start),
          static_cast<std::uint64_t>(start + n));
  // The grains wholly written hold no translated code now; those at the
  // edges may still hold a block beside the bytes written.
  const std::uint32_t whole_end = static_cast<std::uint32_t>((start + n) / code_grain);
  for (std::uint32_t g = (start + code_grain - 1) / code_grain; g < whole_end; ++g)
    code_seen_[g / 64] &= ~(std::uint64_t{1} << (g % 64));
}

const std::string& DosMachine::program_name() const {
  static const std::string none = "DOS program";
  return processes.empty() ? none : processes.back().name;
}

void DosMachine::stop_cpu() {
  if (engine_ != nullptr) uc_.emu_stop(engine_);
}

void DosMachine::stop(const std::string& why) {
  console_write(why);
  console_write("\r\n");
  if (services.note) services.note(why);
  exit_code = stopped_program_code;
  completed = false;
  ended = true;
  // The parents end with it: a tool that started it would go on with a
  // result that was never given.
  while (!processes.empty()) {
    close_all_handles(processes.back().psp);
    release_owned_by(processes.back().psp);
    processes.pop_back();
  }
  if (engine_ != nullptr) uc_.emu_stop(engine_);
}

void DosMachine::unserved(const char* kind, std::uint8_t interrupt, const Regs& r, bool whole_ax) {
  char line[160];
  if (whole_ax) {
    std::snprintf(line, sizeof line, "%s: %s %02Xh AX=%04Xh is not available",
                  program_name().c_str(), kind, interrupt, r.ax);
  } else {
    std::snprintf(line, sizeof line, "%s: %s %02Xh AH=%02Xh is not available",
                  program_name().c_str(), kind, interrupt, r.ah());
  }
  stop(line);
}

void DosMachine::read_regs(Regs& r) {
  read_fields(uc_, engine_, r, transfer_regs);
  read_fields(uc_, engine_, r, other_regs);
}

void DosMachine::write_regs(const Regs& r, const Regs* before) {
  // Only what changed, the segments before IP: writing IP is what makes the
  // CPU go on from a new place, and costs it the block it was running.
  static constexpr std::array<std::pair<int, std::uint16_t Regs::*>, 14> order = {{
      {UC_X86_REG_AX, &Regs::ax}, {UC_X86_REG_BX, &Regs::bx}, {UC_X86_REG_CX, &Regs::cx},
      {UC_X86_REG_DX, &Regs::dx}, {UC_X86_REG_SI, &Regs::si}, {UC_X86_REG_DI, &Regs::di},
      {UC_X86_REG_BP, &Regs::bp}, {UC_X86_REG_DS, &Regs::ds}, {UC_X86_REG_ES, &Regs::es},
      {UC_X86_REG_SS, &Regs::ss}, {UC_X86_REG_SP, &Regs::sp}, {UC_X86_REG_FLAGS, &Regs::flags},
      {UC_X86_REG_CS, &Regs::cs}, {UC_X86_REG_IP, &Regs::ip}}};
  std::array<int, 14> ids{};
  std::array<void*, 14> values{};
  int n = 0;
  for (const auto& [id, field] : order) {
    if (before != nullptr && before->*field == r.*field) continue;
    ids[n] = id;
    // The library only reads the values.
    values[n] = const_cast<std::uint16_t*>(&(r.*field));
    ++n;
  }
  if (n > 0) uc_.reg_write_batch(engine_, ids.data(), values.data(), n);
}

void DosMachine::init_bios() {
  // Every vector points to a stub of its own in the BIOS segment: "INT n;
  // RETF 2". A program that chains to the vector it replaced lands there,
  // and the service answers with the flags it sets.
  for (int n = 0; n < 256; ++n) {
    const auto off = static_cast<std::uint16_t>(stub_offset + 8 * n);
    set_word(0, static_cast<std::uint16_t>(4 * n), off);
    set_word(0, static_cast<std::uint16_t>(4 * n + 2), bios_segment);
    const std::array<std::uint8_t, 8> stub = {0xCD, static_cast<std::uint8_t>(n), 0xCA, 0x02,
                                              0x00, 0x90, 0x90, 0x90};
    std::memcpy(memory_.get() + linear(bios_segment, off), stub.data(), stub.size());
  }
  set_byte(bios_segment, 0x0000, 0xCB);  // RETF: the country's case map routine
  set_byte(bios_segment, ctrl_c_return, 0xCD);  // INT 23h: where a Ctrl+C handler returns
  set_byte(bios_segment, ctrl_c_return + 1, 0x23);
  set_byte(bios_segment, 0xFFFE, 0xFC);  // model byte: an AT
  // The BIOS data area.
  set_word(0x40, 0x10, 0x0021);  // equipment: disks, 80 x 25 colour
  set_word(0x40, 0x13, 640);     // KB of conventional memory
  set_byte(0x40, 0x49, 3);       // video mode
  set_word(0x40, 0x4A, 80);      // columns
  set_word(0x40, 0x4C, 4096);    // bytes of a page
  set_word(0x40, 0x60, 0x0607);  // cursor: end line 7, start line 6
  set_word(0x40, 0x63, 0x3D4);   // CRT controller
  set_byte(0x40, 0x84, 24);      // rows - 1
  set_word(0x40, 0x85, 16);      // character height
  set_word(0x40, 0x1A, 0x1E);    // keyboard buffer: empty
  set_word(0x40, 0x1C, 0x1E);
  set_word(0x40, 0x80, 0x1E);
  set_word(0x40, 0x82, 0x3E);
  update_ticks();
}

bool DosMachine::serve_native(std::uint8_t n, Regs& r) {
  switch (n) {
    case 0x00:
      console_write("\r\nDivide overflow\r\n");
      terminate(stopped_program_code, 0);
      return true;
    case 0x10: bios_video(*this, r); return true;
    case 0x11: r.ax = word(0x40, 0x10); return true;
    case 0x12: r.ax = 640; return true;
    case 0x15:
      if (r.ah() == 0x88) {  // extended memory: none
        r.ax = 0;
        r.set_carry(false);
      } else {
        // The BIOS's own answer for a function it does not have.
        r.set_ah(0x86);
        r.set_carry(true);
      }
      return true;
    case 0x16: bios_keyboard(*this, r); return true;
    case 0x1A: bios_clock(*this, r); return true;
    case 0x08: case 0x1C: case 0x28: case 0x05: return true;  // nothing to do
    case 0x20: terminate(0, 0); return true;
    case 0x21: {
      const std::uint8_t ah = r.ah();
      if (int21_is_console(ah)) {
        int21_console(*this, r);
      } else if (int21_is_files(ah)) {
        int21_files(*this, r);
      } else if (int21_is_folders(ah)) {
        int21_folders(*this, r);
      } else if (int21_is_process(ah)) {
        int21_process(*this, r);
      } else if (int21_is_fcb(ah)) {
        int21_fcb(*this, r);
      } else {
        int21_system(*this, r);
      }
      return true;
    }
    case 0x22: terminate(0, 0); return true;
    case 0x23: terminate(0, 1); return true;  // DOS's own handler: the program ends
    case 0x24: r.set_al(3); return true;  // fail the call
    case 0x27:
      stop(program_name() + ": staying resident (interrupt 27h) is not available");
      return true;
    case 0x29: teletype(r.al()); return true;
    case 0x2F:
      // The multiplex interrupt with nothing installed: AL stays 0 ("not
      // installed"), and 1687h (a DPMI host?) is left as it is ("none").
      return true;
    case 0x33: r.ax = 0; return true;  // no mouse driver
    default:
      char line[120];
      std::snprintf(line, sizeof line, "%s: interrupt %02Xh is not available",
                    program_name().c_str(), n);
      stop(line);
      return true;
  }
}

void DosMachine::interrupt(std::uint32_t number) {
  const auto n = static_cast<std::uint8_t>(number);
  const std::uint16_t stub = static_cast<std::uint16_t>(stub_offset + 8 * n);
  const bool own_vector = word(0, static_cast<std::uint16_t>(4 * n)) == stub &&
                          word(0, static_cast<std::uint16_t>(4 * n + 2)) == bios_segment;
  Regs r;
  read_fields(uc_, engine_, r, transfer_regs);
  // A program's reads and writes of its files come here by the thousand:
  // they read and answer only the few registers they use. With our own
  // vector the call is ours wherever it came from, and INT 21h is never
  // the return of a Ctrl+C handler.
  if (n == 0x21 && own_vector && int21_is_plain_transfer(*this, r)) {
    const Regs before = r;
    int21_files(*this, r);
    if (ended) return;
    if (resume) {
      write_regs(*resume);
      resume.reset();
      return;
    }
    std::array<int, transfer_regs.size()> ids{};
    std::array<void*, transfer_regs.size()> values{};
    int changed = 0;
    for (const auto& [id, field] : transfer_regs) {
      if (before.*field == r.*field) continue;
      ids[changed] = id;
      values[changed] = &(r.*field);
      ++changed;
    }
    if (changed > 0) uc_.reg_write_batch(engine_, ids.data(), values.data(), changed);
    return;
  }
  read_fields(uc_, engine_, r, other_regs);
  if (r.cs == bios_segment && r.ip == ctrl_c_return + 2) {
    ctrl_c_returned(r);
    if (ended) return;
    write_regs(resume ? *resume : r);
    resume.reset();
    return;
  }
  const bool from_stub = r.cs == bios_segment && r.ip == stub + 2;
  if (!from_stub && !own_vector) {
    // The program put a handler of its own there: the interrupt goes to it
    // as the CPU would take it.
    r.sp = static_cast<std::uint16_t>(r.sp - 6);
    set_word(r.ss, static_cast<std::uint16_t>(r.sp + 4), r.flags);
    set_word(r.ss, static_cast<std::uint16_t>(r.sp + 2), r.cs);
    set_word(r.ss, r.sp, r.ip);
    r.flags &= static_cast<std::uint16_t>(~0x0300);  // IF and TF
    r.cs = word(0, static_cast<std::uint16_t>(4 * n + 2));
    r.ip = word(0, static_cast<std::uint16_t>(4 * n));
    write_regs(r);
    return;
  }
  call_regs = r;
  const Regs before = r;
  serve_native(n, r);
  if (ended) return;
  if (resume) {
    write_regs(*resume);
    resume.reset();
  } else {
    write_regs(r, &before);
  }
}

DosProgramEnd DosMachine::run(const DosProgramStart& start) {
  if (!failure_.empty()) {
    console_write(failure_);
    console_write("\r\n");
    return {stopped_program_code, false};
  }
  instructions_left_ = services.instruction_limit;
  init_bios();
  init_memory_blocks();
  // The interpreter's PSP, parent of the first program: its handles are
  // the standard ones, CON, CON, CON, AUX and PRN, with the command line's
  // redirections.
  set_word(shell_psp, 0x16, shell_psp);
  for (int i = 0; i < 20; ++i) set_byte(shell_psp, static_cast<std::uint16_t>(0x18 + i), 0xFF);
  set_word(shell_psp, 0x32, 20);
  set_word(shell_psp, 0x34, 0x18);
  set_word(shell_psp, 0x36, shell_psp);
  current_psp = shell_psp;
  auto standard = [](OpenFile::Kind kind, std::FILE* file, std::uint8_t mode, const char* name) {
    OpenFile f;
    f.kind = file != nullptr ? OpenFile::Kind::file : kind;
    f.file = file;
    f.mode = mode;
    f.dos_path = name;
    return f;
  };
  add_handle(standard(OpenFile::Kind::console, start.input, 0, "CON"));
  add_handle(standard(OpenFile::Kind::console, start.output, 1, "CON"));
  add_handle(standard(OpenFile::Kind::console, nullptr, 2, "CON"));
  add_handle(standard(OpenFile::Kind::absent, nullptr, 2, "AUX"));
  add_handle(standard(OpenFile::Kind::device, nullptr, 1, "PRN"));

  take();
  Regs r;
  const std::uint16_t error = load(start.path, start.tail, 0, r);
  if (error != 0) {
    console_write(error == dos_error::insufficient_memory ? "Program too big to fit in memory\r\n"
                                                          : "Bad command or file name\r\n");
    show();
    return {stopped_program_code, false};
  }
  write_regs(r);

  start_watchdog();
  while (!ended) {
    Regs now;
    read_regs(now);
    const std::uint64_t count = services.instruction_limit == 0
                                    ? 0
                                    : std::min<std::uint64_t>(instructions_left_, 100000);
    slice_over_.store(false, std::memory_order_relaxed);
    slice_began_ = false;
    const Slice ran = run_slice(uc_, engine_, linear(now.cs, now.ip), 0xFFFFFFFFFFFFull, count);
    if (ran.gave_up) {
      // The library could not translate the code there; its engine is
      // left half-way and runs nothing more. The registers still tell
      // where the block began.
      Regs at;
      read_regs(at);
      char line[160];
      std::snprintf(line, sizeof line, "%s: the CPU emulator cannot run the code at %04X:%04X",
                    program_name().c_str(), at.cs, at.ip);
      stop(line);
      break;
    }
    const uc_err e = ran.error;
    if (ended) break;
    if (pending_command) {
      const std::string line = *pending_command;
      pending_command.reset();
      show();
      const int code = services.run_command ? services.run_command(line) : 1;
      take();
      last_return = static_cast<std::uint16_t>(code & 0xFF);
      continue;
    }
    if (e != UC_ERR_OK) {
      Regs at;
      read_regs(at);
      char line[160];
      std::snprintf(line, sizeof line, "%s: the CPU stopped at %04X:%04X (%s)",
                    program_name().c_str(), at.cs, at.ip, uc_.error_text(e));
      stop(line);
      break;
    }
    std::uint64_t cr0 = 0;
    uc_.reg_read(engine_, UC_X86_REG_CR0, &cr0);
    if ((cr0 & 1) != 0) {
      stop(program_name() + " needs a DOS extender (it switched to protected mode)");
      break;
    }
    if (services.instruction_limit != 0) {
      instructions_left_ -= std::min(instructions_left_, count);
      if (instructions_left_ == 0) {
        stop(program_name() + ": stopped after its instruction limit");
        break;
      }
    }
    update_ticks();
    show_now_and_then();
    if (pending_signal_number() != 0) {
      show();
      check_signals();
    }
  }
  stop_watchdog();
  // A tone the program left on ends with it: the speaker is the run's again.
  end_tone();
  // What the program left on the screen is shown as it ends.
  show();
  services.console.flush();
  return {exit_code, completed};
}

}  // namespace platform::emulator
