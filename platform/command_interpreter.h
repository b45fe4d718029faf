// The DOS command interpreter behind the `system` call. It never hands a line
// to a host shell: internal commands are carried out here, other programs are
// looked up as DOS does and run directly with an argument vector.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Console;
class DosFiles;
class Terminal;

class CommandInterpreter {
 public:
  CommandInterpreter(Console& console, DosFiles& dos, Terminal* terminal)
      : console_(console), dos_(dos), terminal_(terminal) {}

  // Runs one command line; 0 on success, non-zero on failure (the program's
  // exit status for an external program, 128 + signal when it was killed).
  // Internal commands: CLS, ECHO, REM and "X:". Any other name is a host
  // executable (ELF or "#!" script) found as DOS finds programs; one that is
  // not found or cannot run gives "Bad command or file name" and 1. A .BAT
  // file that is not a host script is not run (batch files are not read yet).
  int run(std::string_view line);

 private:
  int run_external(const std::string& name, const std::vector<std::string>& args);
  void report_failure(std::string_view message);

  Console& console_;
  DosFiles& dos_;
  Terminal* terminal_;
  bool echo_ = true;  // ECHO ON / ECHO OFF
};

// Splits a DOS command line into words at blanks and tabs ("..." keeps blanks;
// the quotes themselves are dropped).
std::vector<std::string> split_command_line(std::string_view line);

}  // namespace platform
