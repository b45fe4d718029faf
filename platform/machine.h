// The PC the programs run on: screen, keyboard, drives and files, command
// interpreter, and the terminal they are shown on. One machine exists per
// process; programs reach it through the accessors below.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/command_interpreter.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/keyboard.h"

namespace platform {

// The controlling terminal while a program runs on it. It is handed over to a
// child program and taken back, and restored at every way out.
class Terminal {
 public:
  virtual ~Terminal() = default;
  virtual void hand_over() = 0;  // give the terminal to a child program
  virtual void take_back() = 0;  // after the child: raw mode again, repaint
  virtual void restore() = 0;    // normal state for good (exit, signal)
};

// Settings of a run, read from the environment by start_machine():
//   WINLIB_DRIVES       drive map, "A=/media/disk,C=/srv/dos"
//   WINLIB_SCREEN       "terminal" (default) or "headless"
//   WINLIB_KEYS         key script file; keys come from it instead of the terminal
//   WINLIB_SCREEN_DUMP  file to which a headless run appends the screen at every wait
//   WINLIB_INSTALL_LOG  host file to which the installer appends every command it runs
struct Settings {
  std::string drives;
  bool headless = false;
  std::string key_script;
  std::string screen_dump;
  std::string install_log;
  static Settings from_environment();
};

struct Machine {
  Console console;
  DosFiles dos;
  std::unique_ptr<Display> display;
  std::unique_ptr<Terminal> terminal;  // null when headless
  Keyboard keyboard{std::make_unique<KeyQueue>(), console};
  CommandInterpreter commands{console, dos, nullptr};
  // Where a redirected standard input comes from; null: the keyboard. A pipe
  // or device here must be unbuffered (start_machine makes stdin so): its
  // read waits on the descriptor, which cannot see bytes read ahead.
  std::FILE* redirected_input = nullptr;
  std::string install_log;  // Settings::install_log; empty: no log is written

  Machine() = default;
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
};

// Builds the machine of a program run from the settings: drive map, screen
// backend, key source. On a bad setting prints a message and exits with 1.
// program_path is argument 0 as the host gave it.
void start_machine(const Settings& settings, const char* program_path);
// Installs a machine built by a test (headless, key queue, mapped drives).
void install_machine(std::unique_ptr<Machine> machine);
Machine& machine();
inline Console& console() { return machine().console; }
inline Keyboard& keyboard() { return machine().keyboard; }
inline DosFiles& dos() { return machine().dos; }

// The standard `system` call: runs a command line through the interpreter.
int run_command(std::string_view line);

// scanf("%1s") on standard input: skips blanks and empty lines, stores one
// non-blank character and a terminator in out (room for 2), completes the
// line. From the keyboard (terminal or key script) with echo and Backspace;
// from a redirected file otherwise. 1 when stored, -1 at the end of input.
int scan_one_char(char* out);

// Files deleted when the program is ended by a signal or by end_program
// (the window library's swap files). Host paths.
void register_cleanup_file(const std::string& host_path);
void unregister_cleanup_file(const std::string& host_path);

// Ends the program: deletes the cleanup files, gives the terminal back (the
// text left on the emulated screen stays readable) and exits with status.
[[noreturn]] void end_program(int status);
// Called at every wait point: ends the program when SIGINT, SIGTERM or SIGHUP
// arrived (cleanup files deleted, terminal restored, status 128 + signal).
void check_signals();
// The signal that check_signals() would end the program for; 0 when none.
int pending_signal_number();

// The program's own path as a DOS path on a mapped drive; a program outside
// every mapped drive gets a free drive letter for its directory.
std::string program_dos_path(const char* program_path);

}  // namespace platform
