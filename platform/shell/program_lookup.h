// The program lookup of the command interpreter: a command name found as DOS
// finds a program. Internal to platform/.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

class DosFiles;

// A program found as DOS finds one: a host executable to run, or a batch
// file for the interpreter to read.
struct FoundProgram {
  std::string path;  // host path of an executable; full DOS path of a batch file or DOS program
  bool batch = false;
  bool dos = false;  // a DOS program: a .COM or .EXE that is no host executable
};
// Looks a command name up: as given, then with .COM, .EXE and .BAT when it
// has no extension, at the DOS path given; a bare name in the current
// directory, then in each directory of path (the PATH variable: DOS paths
// separated by ";"). dos_programs: DOS programs count as found (else they
// are passed over).
std::optional<FoundProgram> find_program(const DosFiles& dos, const std::string& name,
                                         std::string_view path = {}, bool dos_programs = false);

}  // namespace platform
