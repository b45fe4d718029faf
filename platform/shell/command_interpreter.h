// The DOS command interpreter behind the `system` call. It never hands a line
// to a host shell: internal commands are carried out here, batch files are
// read line by line here, other programs are looked up as DOS does and run
// directly with an argument vector.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/dos_files.h"

namespace platform {

class Clock;

// How host programs (ELF or "#!" files on a drive) run: in a sandbox
// (bubblewrap: the drives and the system's read-only files, no network, a
// private HOME and /tmp), directly as the user, or not at all ("Bad command
// or file name"). Set by WINLIB_HOST_PROGRAMS = sandbox (default), direct, off.
enum class HostPrograms { sandbox, direct, off };
// nullopt for a value that is none of the three; empty text is the default.
std::optional<HostPrograms> host_programs_of(std::string_view text);

class CommandInput;
class CommandOutput;
class Console;
class DosFiles;
class Keyboard;
class Terminal;
struct BatchFile;

// A DOS program the lookup found (a .COM or .EXE that is no host
// executable), to be run by whoever can: the interpreter itself runs only
// host programs and batch files.
struct DosProgramRun {
  std::string path;  // full DOS path
  std::string tail;  // the command tail as typed, redirections cut out
  std::FILE* input = nullptr;   // a "<" file; null: the keyboard
  std::FILE* output = nullptr;  // a ">" file; null: the console
};
struct DosProgramResult {
  int code = 0;            // the exit code: the error level
  bool completed = false;  // false: stopped (an unserved call, Ctrl+C, no room)
};
using DosProgramRunner = std::function<DosProgramResult(const DosProgramRun&)>;

class CommandInterpreter {
 public:
  // keyboard: where PAUSE and the questions of DEL read their answer; null
  // gives them an input that is at its end.
  CommandInterpreter(Console& console, DosFiles& dos, Terminal* terminal,
                     Keyboard* keyboard = nullptr)
      : console_(console), dos_(dos), terminal_(terminal), keyboard_(keyboard) {}

  // Runs one command line; its result: 0 on success, non-zero on failure (the
  // program's exit status for an external program, 128 + signal when it was
  // killed, the result of its last command for a batch file). Internal
  // commands: CALL, CD/CHDIR, CLS, COPY, DEL/ERASE, ECHO, GOTO, IF, MD/MKDIR,
  // PAUSE, RD/RMDIR, REM, REN/RENAME, SET, SHIFT, TYPE, XCOPY and "X:". Any
  // other name is a batch file or a host executable (ELF or "#!" script)
  // found as DOS finds programs (here, then along PATH); one that is not
  // found gives "Bad command or file name" and 1. "<", ">" and ">>" redirect
  // the command's input and output; "|" pipes a command's output into the
  // next one's input through a temporary file. A line longer than
  // command_line_max characters is refused with 1. The error level, the
  // environment and the ECHO state last from one line to the next, as in one
  // session of the interpreter.
  int run(std::string_view line);

  // Who runs DOS programs; unset, the lookup passes them over as programs
  // that cannot run here ("Bad command or file name").
  void set_dos_program_runner(DosProgramRunner runner) { dos_runner_ = std::move(runner); }

  // DOS's error level, what IF ERRORLEVEL tests: set only when a program
  // ends (its exit code), never by internal commands, drive switches or a
  // name that is not found. Apart from the result that run() returns.
  int error_level() const { return error_level_; }
  // For whatever runs a program on the interpreter's behalf: its exit code
  // (0-255) becomes the error level.
  void set_error_level(int level) { error_level_ = level & 0xFF; }

  // The keyboard the console reads (MORE asks it for keys whatever its
  // input is); null when there is none.
  Keyboard* keyboard() const { return keyboard_; }

  // CTTY NUL: the console's output and keyboard go to NUL (messages too)
  // until CTTY CON or the end of the command line.
  bool console_is_nul() const { return console_is_nul_; }
  void set_console_nul(bool nul) { console_is_nul_ = nul; }
  // BREAK and VERIFY: states that are kept and shown, as DOS keeps them.
  bool break_on = false;
  bool verify_on = false;
  // A PAUSE that waits on the keyboard asks this first: true when it was
  // answered (an answer file's answer, carried out), and PAUSE goes on
  // without a key; false, or unset, and PAUSE reads its key.
  std::function<bool()> pause_answer;

  // The time CHOICE's /T counts in: the system's unless set (tests give a
  // manual clock, whose waits pass at once).
  Clock& clock();
  void set_clock(Clock* clock) { clock_ = clock; }

  // The process's DOS environment (SET, %NAME% in batch lines, PATH for the
  // program lookup, the block a DOS program is given).
  DosEnvironment& environment() { return environment_; }
  const DosEnvironment& environment() const { return environment_; }

  // For the internal commands IF and CALL, which run a command of their own.
  // Runs a command whose redirection is already in place; batch: the batch
  // file whose line it is, or null. counts: set false when the command only
  // steered or showed and its result of 0 is not to count.
  int run_command_text(std::string_view text, CommandOutput& out, CommandInput& in,
                       BatchFile* batch, bool& counts);
  // Runs a batch file to its end (CALL, or a batch named on a line of its own).
  int run_batch(std::string path, std::vector<std::string> parameters, CommandOutput& out,
                CommandInput& in);
  // EXIT: the batch files running end after the current line, as the
  // interpreter that COMMAND /C started ends; the line's run() returns.
  void request_exit() { exit_requested_ = true; }
  // The prompt as PROMPT makes it ($P$G: "C:\DEMO>"), shown before each
  // line a batch file echoes.
  std::string prompt_text() const;

  void set_host_programs(HostPrograms mode) { host_programs_ = mode; }
  // Host files besides the drives that a program in the sandbox may use:
  // those the run's settings name (key script, printer file, WAV file,
  // screen dump), so that a program of ours on the disk, the reader,
  // works with them. Each: host path and whether it is only read.
  void set_sandbox_files(std::vector<std::pair<std::string, bool>> files) {
    sandbox_files_ = std::move(files);
  }
  // Where bubblewrap is (tests point it at a missing file).
  void set_sandbox_program(std::string path) {
    sandbox_program_ = std::move(path);
    sandbox_refusal_.reset();
    sandbox_refusal_said_ = false;
  }

 private:
  int run_line(std::string_view line, CommandOutput& out, CommandInput& in, BatchFile* batch,
               bool& counts);
  int run_program(std::string_view text, const std::vector<std::string>& words,
                  CommandOutput& out, CommandInput& in, BatchFile* batch, bool& counts);
  int run_external(const std::string& program, const std::vector<std::string>& args,
                   CommandOutput& out, CommandInput& in);
  int run_shell(std::string_view text, CommandOutput& out, CommandInput& in);
  int run_pipeline(std::string_view line, CommandOutput& out, CommandInput& in, BatchFile* batch,
                   bool& counts);
  void report_failure(std::string_view message);
  bool terminate_batch_job();

  Console& console_;
  DosFiles& dos_;
  Terminal* terminal_;
  Keyboard* keyboard_;
  bool echo_ = true;      // ECHO ON / ECHO OFF
  int error_level_ = 0;
  DosEnvironment environment_;
  Clock* clock_ = nullptr;
  bool console_is_nul_ = false;
  int batch_depth_ = 0;   // batch files running inside one another
  bool batch_stopped_ = false;  // Ctrl+C ended the batch job, callers and all
  bool exit_requested_ = false;  // EXIT: the batch job ends, callers and all
  DosProgramRunner dos_runner_;
  HostPrograms host_programs_ = HostPrograms::sandbox;
  std::string sandbox_program_ = "/usr/bin/bwrap";
  // Why the sandbox cannot run, found at the first host program ("" when it
  // can); said once, and every later host program is refused as not found.
  std::optional<std::string> sandbox_refusal_;
  bool sandbox_refusal_said_ = false;
  std::vector<std::pair<std::string, bool>> sandbox_files_;
};

// Splits a DOS command line into words at blanks and tabs ("..." keeps blanks;
// the quotes themselves are dropped).
std::vector<std::string> split_command_line(std::string_view line);
// A batch file's parameters as DOS splits them: at blanks, tabs, ",", ";"
// and "=", quotes kept as ordinary characters ("T a,b" gives T, a and b;
// "T \"x y\"" gives T, "x and y").
std::vector<std::string> split_batch_parameters(std::string_view line);
// The delimiters between DOS's parameters.
bool is_parameter_delimiter(char c);
// Drops the delimiters at the front of text.
void skip_parameter_delimiters(std::string_view& text);
// The first word of text, read as split_command_line reads each one; text
// is left at what follows it.
std::string take_command_word(std::string_view& text);

// The redirections of a command line as DOS reads them: "<", ">" and ">>"
// anywhere outside quotes, each followed by a file or device name (blanks
// between allowed, quotes keep blanks in the name); the last of each kind
// holds. command: the line without them.
struct Redirection {
  std::string command;
  std::string input;   // empty: none
  std::string output;  // empty: none
  bool append = false;
  bool pipe = false;   // an unquoted "|", which the interpreter does not run
  bool missing_name = false;  // a "<" or ">" with no name after it
};
Redirection parse_redirection(std::string_view line);

}  // namespace platform
