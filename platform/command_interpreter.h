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
  // exit status for an external program).
  int run(std::string_view line);

 private:
  int run_external(const std::string& name, const std::vector<std::string>& args);

  Console& console_;
  DosFiles& dos_;
  Terminal* terminal_;
  bool echo_ = true;  // ECHO ON / ECHO OFF
};

// Splits a DOS command line into words at blanks and tabs ("..." keeps blanks;
// the quotes themselves are dropped).
std::vector<std::string> split_command_line(std::string_view line);

}  // namespace platform
