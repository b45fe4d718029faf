// The PC the programs run on: screen, keyboard, drives and files, command
// interpreter, and the terminal they are shown on. One machine exists per
// process; programs reach it through the accessors below.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/command_interpreter.h"
#include "platform/console/console.h"
#include "platform/dos/dos_files.h"
#include "platform/console/keyboard.h"
#include "platform/base/run_ending.h"
#include "platform/base/terminal.h"

namespace platform {

class TerminalBackend;

// Settings of a run, read from the environment by start_machine():
//   WINLIB_DRIVES       drive map, "A=/media/disk,C=/srv/dos"
//   WINLIB_SCREEN       "terminal" (default) or "headless"
//   WINLIB_KEYS         key script file; keys come from it instead of the terminal
//   WINLIB_SCREEN_DUMP  file to which a headless run appends the screen at every wait
//   WINLIB_INSTALL_LOG  host file to which the installer appends every command it runs
//   WINLIB_DOS_PROGRAMS "on" (default): DOS programs run on the emulated PC; "off":
//                       they are not found ("Bad command or file name")
struct Settings {
  std::string drives;
  bool headless = false;
  std::string key_script;
  std::string screen_dump;
  std::string install_log;
  bool dos_programs = true;
  static Settings from_environment();
};

// What a machine is built from, gathered before it is built. The default is
// a headless machine with no drives and no keys, as the tests start from.
struct MachineSetup {
  DosFiles dos;  // drives mapped, current drive chosen
  // Opens the terminal on the machine's console; unset for a headless
  // machine. A null result leaves the machine without a terminal.
  std::function<std::unique_ptr<TerminalBackend>(Console&)> open_terminal;
  std::string screen_dump;  // headless: the file that records every frame
  // The keys of a key script, read before the terminal's; nullopt: none.
  std::optional<std::vector<std::uint16_t>> key_script;
  // What a read says when the keys are used up and no terminal gives more.
  std::string no_more_keys = "key script used up; no terminal to read keys from";
  // Where a redirected standard input comes from; null: the keyboard.
  std::FILE* redirected_input = nullptr;
  std::string install_log;  // Settings::install_log
  bool dos_programs = true;  // Settings::dos_programs
};

// Members are built in this order, once, each from those above it.
struct Machine {
  explicit Machine(MachineSetup setup = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Console console;
  DosFiles dos;
  std::unique_ptr<TerminalBackend> terminal;  // null when headless
  std::unique_ptr<Display> headless_display;  // the screen dump, when one is set
  Keyboard keyboard;
  CommandInterpreter commands;
  // Where a redirected standard input comes from; null: the keyboard. A pipe
  // or device here must be unbuffered (start_machine makes stdin so): its
  // read waits on the descriptor, which cannot see bytes read ahead.
  std::FILE* redirected_input = nullptr;
  std::string install_log;  // Settings::install_log; empty: no log is written
};

// Builds the machine of a program run from the settings: drive map, screen
// backend, key source. On a bad setting prints a message and exits with 1.
// program_path is argument 0 as the host gave it.
void start_machine(const Settings& settings, const char* program_path);
// Installs a machine built by a test (headless, key queue, mapped drives);
// null puts back a fresh headless machine.
void install_machine(std::unique_ptr<Machine> machine);
Machine& machine();
inline Console& console() { return machine().console; }
inline Keyboard& keyboard() { return machine().keyboard; }
inline DosFiles& dos() { return machine().dos; }

// The standard `system` call: runs a command line through the interpreter.
int run_command(std::string_view line);

// scanf("%1s") on standard input: skips blanks and empty lines, stores one
// non-blank character and a terminator in out (room for 2), completes the
// line. From the keyboard (terminal or key script) with echo and Backspace,
// where Ctrl+C ends the run as DOS's console input does; from a redirected
// file otherwise. 1 when stored, -1 at the end of input.
int scan_one_char(char* out);

// The program's own path as a DOS path on a mapped drive; a program outside
// every mapped drive gets a free drive letter for its directory.
std::string program_dos_path(const char* program_path);

}  // namespace platform
