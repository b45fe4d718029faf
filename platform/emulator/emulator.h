// DOS programs (.COM and MZ .EXE files built for DOS) run inside the
// platform: an 8086 in real mode on the CPU emulator library, whose DOS and
// BIOS calls are answered by the platform's own drives, console, keyboard,
// clock and devices. A program reaches no host file but through the drives,
// as every DOS path does. The face of emulator/.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

class Console;
class DosFiles;
class Keyboard;
class Speaker;

// What a DOS program is served by; the machine builds it.
struct DosProgramServices {
  Console& console;
  Keyboard& keyboard;
  DosFiles& dos;
  Speaker& speaker;  // the PC speaker, for port 61h and the timer's channel 2
  // Runs a command line through the command interpreter: EXEC of a batch
  // file, of COMMAND.COM /C or of a host program. Its result.
  std::function<int(std::string_view line)> run_command;
  // The environment block a program gets ("NAME=value\0...\0\0").
  std::function<std::string()> environment;
  // A line for the run's log (an unserved call); may be unset.
  std::function<void(std::string_view line)> note;
  // Tests and the fuzz target: the most instructions a run may take before
  // it is stopped as failed; 0 for no limit.
  std::uint64_t instruction_limit = 0;
};

struct DosProgramStart {
  std::string path;  // full DOS path, "A:\TOOLS\UNPACK.EXE"
  std::string tail;  // the command tail as typed, " -d FILES.ZIP" (at most 126 characters)
  std::FILE* input = nullptr;   // standard input redirected from a file; null: the console
  std::FILE* output = nullptr;  // standard output redirected to a file; null: the console
};

// How a program ended: its exit code, which becomes the error level, and
// whether it ended by its own choice (exit, INT 20h, return to its PSP).
// Stopped programs (an unserved call, Ctrl+C, a load failure) have
// completed false; the line that said why is already on the console.
struct DosProgramEnd {
  std::uint8_t code = 0;
  bool completed = false;
};

// Error level of a program the platform had to stop.
inline constexpr std::uint8_t stopped_program_code = 255;

// Is this file content a DOS program (rather than a host executable: an ELF
// header or "#!")? head: the first bytes of the file.
bool is_dos_program(std::string_view head);

// Runs a program to its end.
DosProgramEnd run_dos_program(DosProgramServices& services, const DosProgramStart& start);

}  // namespace platform
