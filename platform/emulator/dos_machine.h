// The state of the emulated PC while DOS programs run: its megabyte of
// memory, the CPU's registers as a service sees them, DOS's memory blocks,
// processes, open files and directory searches. Each group of services is a
// file of its own (int21_*.cpp, bios_*.cpp); this header is what they share.
// Internal to emulator/.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/emulator/emulator.h"

struct uc_struct;

namespace platform::emulator {

struct UnicornCalls;

// The registers a service reads and answers in.
struct Regs {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, sp = 0;
  std::uint16_t ds = 0, es = 0, ss = 0, cs = 0, ip = 0, flags = 0;

  std::uint8_t al() const { return ax & 0xFF; }
  std::uint8_t ah() const { return ax >> 8; }
  std::uint8_t bl() const { return bx & 0xFF; }
  std::uint8_t bh() const { return bx >> 8; }
  std::uint8_t cl() const { return cx & 0xFF; }
  std::uint8_t ch() const { return cx >> 8; }
  std::uint8_t dl() const { return dx & 0xFF; }
  std::uint8_t dh() const { return dx >> 8; }
  void set_al(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | v); }
  void set_ah(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | (v << 8)); }
  void set_bl(std::uint8_t v) { bx = static_cast<std::uint16_t>((bx & 0xFF00) | v); }
  void set_bh(std::uint8_t v) { bx = static_cast<std::uint16_t>((bx & 0x00FF) | (v << 8)); }
  void set_cl(std::uint8_t v) { cx = static_cast<std::uint16_t>((cx & 0xFF00) | v); }
  void set_ch(std::uint8_t v) { cx = static_cast<std::uint16_t>((cx & 0x00FF) | (v << 8)); }
  void set_dl(std::uint8_t v) { dx = static_cast<std::uint16_t>((dx & 0xFF00) | v); }
  void set_dh(std::uint8_t v) { dx = static_cast<std::uint16_t>((dx & 0x00FF) | (v << 8)); }
  static constexpr std::uint16_t carry = 0x0001;
  static constexpr std::uint16_t zero = 0x0040;
  void set_carry(bool on) { flags = on ? (flags | carry) : (flags & ~carry); }
  void set_zero(bool on) { flags = on ? (flags | zero) : (flags & ~zero); }
};

// Memory of the PC: 1 MB and the 64 KB above it that real mode reaches.
inline constexpr std::uint32_t memory_bytes = 0x110000;
inline constexpr std::uint16_t memory_top = 0xA000;      // 640 KB: the end of DOS's memory
inline constexpr std::uint16_t first_block = 0x0100;     // the first memory control block
inline constexpr std::uint16_t shell_psp = 0x0080;       // the PSP of the interpreter that starts programs
inline constexpr std::uint16_t bios_segment = 0xF000;    // the interrupt stubs and the BIOS's data
inline constexpr std::uint16_t video_segment = 0xB800;   // text mode 3's cells
inline constexpr std::uint16_t stub_offset = 0x1000;     // F000:1000 + 8 * n: the stub of vector n
inline constexpr std::uint32_t video_linear = 0xB8000;
inline constexpr std::uint16_t ctrl_c_return = 0x0F00;  // F000:0F00: a Ctrl+C handler's return
// The vectors a PSP keeps (its offset, the interrupt) and DOS puts back when
// the process ends: INT 23h and INT 24h.
inline constexpr std::array<std::pair<std::uint16_t, std::uint8_t>, 2> saved_vectors = {
    {{0x0E, 0x23}, {0x12, 0x24}}};
// How often a running program's screen is shown when it does not wait.
inline constexpr auto show_every_ms = std::chrono::milliseconds(100);
// Tests: every block of code ends a slice and every slice's end shows the
// screen (emulator_testing.h).
extern std::atomic<bool> slice_end_at_every_block;

// Does the file start with an MZ header (an .EXE)?
bool is_mz(std::string_view head);

// DOS error codes returned with the carry flag.
namespace dos_error {
inline constexpr std::uint16_t invalid_function = 1;
inline constexpr std::uint16_t file_not_found = 2;
inline constexpr std::uint16_t path_not_found = 3;
inline constexpr std::uint16_t too_many_open_files = 4;
inline constexpr std::uint16_t access_denied = 5;
inline constexpr std::uint16_t invalid_handle = 6;
inline constexpr std::uint16_t blocks_destroyed = 7;
inline constexpr std::uint16_t insufficient_memory = 8;
inline constexpr std::uint16_t invalid_block = 9;
inline constexpr std::uint16_t invalid_environment = 10;
inline constexpr std::uint16_t invalid_format = 11;
inline constexpr std::uint16_t invalid_access = 12;
inline constexpr std::uint16_t invalid_drive = 15;
inline constexpr std::uint16_t current_directory = 16;
inline constexpr std::uint16_t not_same_device = 17;
inline constexpr std::uint16_t no_more_files = 18;
inline constexpr std::uint16_t write_protected = 19;
inline constexpr std::uint16_t file_exists = 80;
}  // namespace dos_error

// A DOS error code for a host errno of the platform's file services.
std::uint16_t dos_error_of(int error, std::uint16_t not_found = dos_error::file_not_found);

// An entry of DOS's table of open files; the handles of a process (the
// table in its PSP) point here, and a child shares its parent's entries.
struct OpenFile {
  enum class Kind { file, console, device, absent };
  Kind kind = Kind::file;
  std::FILE* file = nullptr;  // file and device; console input or output when redirected
  bool owned = false;         // closed with the entry
  std::string dos_path;
  std::uint8_t mode = 2;      // 0 read, 1 write, 2 both
  int drive = 0;              // 0 = A
  int users = 0;              // handles that point here
  bool writing = false;       // the last operation was a write (stdio needs a seek between)
  bool written = false;
  // A file opened through an FCB: the process that opened it (0: a
  // handle's entry) and the number its FCB keeps, which a later entry in
  // the same place does not have.
  std::uint16_t fcb_owner = 0;
  std::uint16_t fcb_serial = 0;
  // The stream's buffer, when it has one of ours: freed with the entry,
  // which is after the stream is closed.
  static constexpr std::size_t buffer_bytes = 256 * 1024;
  std::unique_ptr<char[]> buffer;
};

// A directory search of 4Eh/4Fh, found by the number kept in the DTA.
struct Search {
  std::string directory;  // "C:\DEMO\", where the names are
  std::vector<FoundFile> found;
};

struct Process {
  std::uint16_t psp = 0;
  std::string name;  // "SETUP.EXE", for messages
  Regs parent;       // the parent's registers at its EXEC
  std::uint16_t dta_seg = 0, dta_off = 0;  // the parent's DTA
};

class DosMachine;
using Service = void (*)(DosMachine&, Regs&);

class DosMachine {
 public:
  DosMachine(DosProgramServices& services, const UnicornCalls& calls);
  ~DosMachine();
  DosMachine(const DosMachine&) = delete;
  DosMachine& operator=(const DosMachine&) = delete;

  // Empty when the engine could not be made; else the reason.
  const std::string& failure() const { return failure_; }
  DosProgramEnd run(const DosProgramStart& start);

  // Memory.
  std::uint8_t* memory() { return memory_.get(); }
  static std::uint32_t linear(std::uint16_t seg, std::uint16_t off) {
    return (static_cast<std::uint32_t>(seg) << 4) + off;
  }
  std::uint8_t byte(std::uint16_t seg, std::uint16_t off) const {
    return memory_[linear(seg, off)];
  }
  std::uint16_t word(std::uint16_t seg, std::uint16_t off) const;
  void set_byte(std::uint16_t seg, std::uint16_t off, std::uint8_t v) {
    memory_[linear(seg, off)] = v;
  }
  void set_word(std::uint16_t seg, std::uint16_t off, std::uint16_t v);
  // A NUL-terminated text at seg:off, at most max bytes, the offset
  // wrapping in its segment.
  std::string text(std::uint16_t seg, std::uint16_t off, std::size_t max = 128) const;
  // bytes at seg:off, length n; nullopt when they pass the end of memory.
  std::optional<std::span<std::uint8_t>> bytes(std::uint16_t seg, std::uint16_t off,
                                                std::size_t n);
  // Writes into memory from outside the CPU (a file read, a load): code the
  // CPU translated from there before is thrown away.
  void wrote(std::uint32_t linear_start, std::size_t n);
  // Called at the start of each block of code the CPU runs, with the bytes
  // it was translated from: where code has run, wrote() has work to do.
  void ran_code(std::uint64_t linear_start, std::uint32_t n);

  // The program stops: the line (without its end) goes to the console and
  // the log, and the program and its parents end with stopped_program_code.
  void stop(const std::string& why);
  // Stops the program for a call that is not served: "SETUP.EXE: DOS
  // function 21h AH=5Fh is not available" (kind "DOS function" or "BIOS
  // function"; with whole_ax, AX=4B01h).
  void unserved(const char* kind, std::uint8_t interrupt, const Regs& r, bool whole_ax = false);
  const std::string& program_name() const;

  // Processes.
  // Ends the current process (type: 0 normal, 1 Ctrl+C, 2 critical error):
  // its parent goes on after its EXEC, or the run ends with the first one.
  void terminate(std::uint8_t code, std::uint8_t type);
  // The registers the CPU goes on with after the current service, when a
  // process ended in it (those of the service no longer count).
  std::optional<Regs> resume;
  std::uint16_t current_psp = shell_psp;
  std::uint16_t last_return = 0;  // 4Dh: type in the high byte
  // Loads a program file into a new process under current_psp; 0 or a DOS
  // error. On success r holds the program's starting registers.
  std::uint16_t load(const std::string& dos_path, std::string_view tail, std::uint16_t env_seg,
                     Regs& r);
  // Puts a program file's image at segment:0000 as an overlay (an .EXE's
  // load module, its relocations moved by relocation); 0 or a DOS error.
  std::uint16_t load_overlay(const std::string& dos_path, std::uint16_t segment,
                             std::uint16_t relocation);
  std::vector<Process> processes;

  // Memory blocks (int 21h 48h, 49h, 4Ah); 0 or a DOS error.
  std::uint16_t allocate(std::uint16_t paragraphs, std::uint16_t owner, std::uint16_t& segment,
                         std::uint16_t& largest);
  std::uint16_t release(std::uint16_t segment);
  std::uint16_t resize(std::uint16_t segment, std::uint16_t paragraphs, std::uint16_t& largest);
  void release_owned_by(std::uint16_t psp);
  void init_memory_blocks();

  // Files.
  std::vector<std::optional<OpenFile>> open_files;
  // A new handle of the current process for an entry; -1 when none is free.
  int add_handle(OpenFile entry);
  OpenFile* handle_file(std::uint16_t handle);
  std::uint16_t close_handle(std::uint16_t handle);
  // Closes the process's handles and the files it opened through FCBs.
  void close_all_handles(std::uint16_t psp);
  std::uint16_t next_fcb_serial = 1;
  // The searches of 4Eh and 11h, the handle and the FCB ones alike, by
  // number; past searches_max a new one takes the place of an old one.
  static constexpr std::size_t searches_max = 64;
  std::vector<Search> searches;
  std::size_t next_search = 0;
  // Keeps a new search; its number.
  std::uint16_t keep_search(Search s);
  std::uint16_t dta_seg = 0, dta_off = 0x80;
  std::uint16_t last_error = 0;
  void fail(Regs& r, std::uint16_t error) {
    last_error = error;
    r.ax = error;
    r.set_carry(true);
  }
  void succeed(Regs& r) { r.set_carry(false); }

  // The screen: the cells at B800:0000 and the cursor in the BIOS data are
  // the console's while a program runs; show() hands them to the console,
  // take() takes the console's (after a command the interpreter ran).
  void show();
  void take();
  // Shows the screen on the display when a tenth of a second has passed.
  void show_now_and_then();
  void teletype(std::uint8_t c);  // BIOS teletype output on page 0
  void console_write(std::string_view text);
  void scroll(bool up, int lines, int top, int left, int bottom, int right, std::uint8_t attr);
  int cursor_col() const { return byte(0x40, 0x50); }
  int cursor_row() const { return byte(0x40, 0x51); }
  void set_cursor(int col, int row) {
    set_byte(0x40, 0x50, static_cast<std::uint8_t>(col));
    set_byte(0x40, 0x51, static_cast<std::uint8_t>(row));
  }

  // Keys: the next key code (waiting); a key looked at by INT 16h 01h stays.
  std::uint16_t read_key();
  std::optional<std::uint16_t> peek_key();
  std::optional<std::uint16_t> pending_key;
  std::optional<std::uint8_t> pending_scan;  // DOS's second read of an extended key
  // DOS's character input: Ctrl+C stops the program as DOS's default does.
  // After Ctrl+C the process has ended (see resume) and 3 is returned.
  std::uint8_t dos_read_char(bool echo, bool check_break);
  // DOS's line input (0Ah, handle reads of the console) into out, at most max
  // characters before Enter; the CR is not in the result. nullopt when
  // Ctrl+C ended the process.
  std::optional<std::string> dos_read_line(std::size_t max);
  void ctrl_c_end();
  // Ctrl+C with a handler of the program's own at INT 23h (ctrl_c.cpp):
  // the handler is called as DOS calls it (false: there is none), and its
  // return to ctrl_c_return decides whether the call starts again or the
  // program ends.
  bool call_ctrl_c_handler();
  void ctrl_c_returned(Regs& r);
  std::vector<Regs> ctrl_c_calls;  // the calls whose handlers have not returned
  Regs call_regs;                  // the registers at the start of the current service
  std::string console_line;  // what a handle read of the console has left

  // DOS's critical error for a write on a write-protected disk: the
  // question "Abort, Retry, Fail?" answered from the keyboard. Retry: the
  // caller tries again; fail: the call fails; abort: the process has ended
  // (see resume). A program that put its own handler at INT 24h gets fail.
  enum class Critical { retry, fail, abort };
  Critical critical_error(int drive, bool writing);

  // The timer's tick count since midnight, as INT 1Ah and 0040:006C have it.
  std::uint32_t ticks() const;
  void update_ticks();
  // The PC's clock: the host's local time, moved by what the program set
  // (INT 1Ah 01h, 03h, 05h; INT 21h 2Bh, 2Dh) for as long as it runs; the
  // host's own clock is never set.
  std::int64_t clock_offset_us = 0;
  timespec clock_now() const;
  std::tm local_clock() const;
  // Sets the clock to a local date and time; false (nothing changed) for
  // one that does not exist.
  bool set_clock(int year, int month, int day, int hour, int minute, int second,
                 int hundredths = 0);

  // Ports (speaker and timer channel 2).
  std::uint8_t port_in(std::uint16_t port);
  void port_out(std::uint16_t port, std::uint8_t value);
  std::uint8_t port61 = 0;
  std::uint16_t timer2_divisor = 0;
  bool timer2_low_next = true;
  std::uint32_t tone_hz = 0;
  void update_tone();
  // The speaker is told how long each tone or pause between two tones
  // lasted, as the program's own time passed (a recording backend has no
  // other way to know); the tone still on at the end is ended.
  void end_tone();

  DosProgramServices& services;
  bool verify = false;
  bool break_check = false;
  bool ended = false;
  bool completed = false;
  std::uint8_t exit_code = 0;

  // A command line for the interpreter (EXEC of a batch file): run by the
  // loop between two slices of the CPU, never inside the CPU's hook.
  std::optional<std::string> pending_command;
  // Makes the CPU return to the loop after the current instruction.
  void stop_cpu();

  // Called by the interrupt hook.
  void interrupt(std::uint32_t number);
  // Called at the start of each block of code: ends the CPU's slice when
  // the watchdog says it is over, never before the slice's first block.
  void end_slice_if_due();

 private:
  bool serve_native(std::uint8_t number, Regs& r);
  void read_regs(Regs& r);
  // before: the registers as read, when only changes are to be written.
  void write_regs(const Regs& r, const Regs* before = nullptr);
  void init_bios();
  // A thread that makes the CPU return to the run loop every slice, where
  // the loop looks for ending signals and shows the screen.
  void start_watchdog();
  void stop_watchdog();

  const UnicornCalls& uc_;
  uc_struct* engine_ = nullptr;
  std::unique_ptr<std::uint8_t[], void (*)(void*)> memory_;
  std::string failure_;
  std::chrono::steady_clock::time_point last_shown_{};
  std::uint64_t instructions_left_ = 0;
  std::uint8_t shown_cursor_start_ = 6, shown_cursor_end_ = 7;
  bool refresh_toggle_ = false;
  bool tone_started_ = false;  // a tone has sounded in this run
  std::chrono::steady_clock::time_point tone_since_{};
  std::uint64_t tone_carry_us_ = 0;  // what whole milliseconds left over
  void tone_lasted();
  std::atomic<bool> slice_over_{false};
  bool slice_began_ = false;  // the current slice's first block has run
  // Grains of memory the CPU has run code from, a bit each.
  static constexpr std::uint32_t code_grain = 16;
  static constexpr std::uint32_t code_grains = memory_bytes / code_grain;
  std::array<std::uint64_t, (code_grains + 63) / 64> code_seen_{};
  std::mutex watchdog_mutex_;
  std::condition_variable watchdog_wake_;
  bool watchdog_done_ = false;
  std::thread watchdog_;
};

// The services by interrupt and group (int21_*.cpp, bios_*.cpp).
void int21_console(DosMachine& m, Regs& r);   // 01-0C
void int21_files(DosMachine& m, Regs& r);     // handles, 3C-46, 56, 57, 5A, 5B, 68, 6C
void int21_folders(DosMachine& m, Regs& r);   // drives, folders, searches, DTA
void int21_process(DosMachine& m, Regs& r);   // 00, 31, 48-4D, 50, 51, 62, exit and EXEC
void int21_system(DosMachine& m, Regs& r);    // version, vectors, clock, country, IOCTL, ...
void int21_fcb(DosMachine& m, Regs& r);       // FCB files: 0F-17, 21-24, 27, 28
bool int21_is_console(std::uint8_t ah);
bool int21_is_files(std::uint8_t ah);
bool int21_is_folders(std::uint8_t ah);
bool int21_is_process(std::uint8_t ah);
bool int21_is_fcb(std::uint8_t ah);
// A read or write of a handle (3Fh, 40h) that takes no more than AX, BX,
// CX, DX, DS and the flags and answers in them: any but one of the
// console's keyboard, whose line input may call the program's Ctrl+C
// handler. It is served by int21_files.
bool int21_is_plain_transfer(DosMachine& m, const Regs& r);
void bios_video(DosMachine& m, Regs& r);      // INT 10h
void bios_keyboard(DosMachine& m, Regs& r);   // INT 16h
void bios_clock(DosMachine& m, Regs& r);      // INT 1Ah
// Writes the bytes to a handle; the count written or a DOS error (carry).
void write_handle(DosMachine& m, Regs& r, std::uint16_t handle, std::span<const std::uint8_t> data);

}  // namespace platform::emulator
