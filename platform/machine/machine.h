// The PC the programs run on: screen, keyboard, drives and files, command
// interpreter, printer and speaker, and the terminal they are shown on. One machine exists per
// process; programs reach it through the accessors below.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/base.h"
#include "platform/machine/answer_file.h"
#include "platform/console/console.h"
#include "platform/devices/devices.h"
#include "platform/dos/dos_files.h"
#include "platform/machine/program_usage.h"
#include "platform/machine/settings.h"
#include "platform/shell/command_interpreter.h"

namespace platform {

class TerminalBackend;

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
  Devices devices;          // the printer and the speaker of the settings
  Answers answers;          // read from Settings::answers
  AnswerRecord answer_record;
  bool dos_programs = true;  // Settings::dos_programs: DOS programs run
};

// Members are built in this order, once, each from those above it.
struct Machine {
  explicit Machine(MachineSetup setup = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Console console;
  Devices devices;
  DosFiles dos;
  std::unique_ptr<TerminalBackend> terminal;  // null when headless
  std::unique_ptr<Display> headless_display;  // the screen dump, when one is set
  Keyboard keyboard;
  CommandInterpreter commands;
  // Where a redirected standard input comes from; null: the keyboard. A pipe
  // or device here must be unbuffered (start_machine makes stdin so): its
  // read waits on the descriptor, which cannot see bytes read ahead.
  std::FILE* redirected_input = nullptr;
  Answers answers;          // the answer file of the run; inactive when none
  AnswerRecord answer_record;  // the record of the answers given; inactive when none
  // Where a line about a DOS program that had to be stopped goes besides the
  // screen (the installer's log); unset: nowhere.
  std::function<void(std::string_view)> note_dos_program;
};

// While a long command works, the terminal is brought up to date at most
// this often.
inline constexpr std::chrono::milliseconds long_work_screen_interval{60};

// Builds the machine of a program run from the settings: drive map, screen
// backend, key source, printer and speaker. On a bad setting prints a
// message and ends the run (end_program) with status 1.
// program_path is argument 0 as the host gave it.
void start_machine(const Settings& settings, const char* program_path);
// Starts the machine from the environment, as start_machine does with the
// program's own path, unless a program or a test has started or installed
// one already. init_window calls it, so that a program of the library's
// users needs no call of its own before it.
void start_machine_once();
// Has a program started the machine, or a test installed one?
bool machine_chosen();
// Installs a machine built by a test (headless, key queue, mapped drives);
// null puts back a fresh headless machine.
void install_machine(std::unique_ptr<Machine> machine);
Machine& machine();
inline Console& console() { return machine().console; }
inline Keyboard& keyboard() { return machine().keyboard; }
inline DosFiles& dos() { return machine().dos; }
inline Devices& devices() { return machine().devices; }

// int 17h for printer port (0 = LPT1): the status request and the print
// request, each answering the status byte. A port without a printer answers
// I/O error.
std::uint8_t bios_printer_status(int port);
std::uint8_t bios_printer_print(int port, std::uint8_t byte);
// Ends the print job of LPT1 (a queue then gets what was sent).
void end_printer_job();

// The speaker: a tone (0 Hz: silence) and a wait in milliseconds during
// which it sounds. The wait is a wait point: the screen is shown first, and
// a pending ending signal ends the program within a tenth of a second.
void speaker_tone(std::uint32_t hz);
void speaker_wait(std::uint32_t ms);

// The standard `system` call: runs a command line through the interpreter.
int run_command(std::string_view line);

// scanf("%1s") on standard input: skips blanks and empty lines, stores one
// non-blank character and a terminator in out (room for 2), completes the
// line. From the keyboard (terminal or key script) with echo and Backspace,
// where Ctrl+C ends the run as DOS's console input does; from a redirected
// file otherwise. 1 when stored, -1 at the end of input.
int scan_one_char(char* out);

// Answer files. The questions the platform itself may ask in a run, whatever
// the program; a program's own questions are checked together with them.
std::span<const Question> platform_questions();
// At start, once the machine is built: every answer of the run's answer
// file fits one of the program's questions or the platform's. False and a
// message naming the answer that fits none.
Outcome<void> accept_answers(std::span<const Question> program_questions);
// The run has an answer file: its questions take their answers from it.
bool answering();
// The answer file's answer to the question name (q.name, or "path2" of the
// family "path#"). Without an answer file: nullopt, the question is asked.
// An answer file without the answer ends the run with status 1 and a
// message that names the question: an unattended run never guesses.
std::optional<std::string> answer_to(const Question& q, std::string_view name);
inline std::optional<std::string> answer_to(const Question& q) { return answer_to(q, q.name); }
// Ends the run with status 1 for an answer that does not fit where it is
// taken (a package number the menu lacks): the message names the answer file.
[[noreturn]] void refuse_answer(std::string_view why);
// Notes an answer given at a question in the run's record, when it keeps one.
void record_answer(std::string_view name, std::string_view value);

// The program's own path as a DOS path on a mapped drive; a program outside
// every mapped drive gets a free drive letter for its directory.
std::string program_dos_path(const char* program_path);

}  // namespace platform
