// Files that the script expects on the distribution disk.
#include "platform/shell/command_interpreter.h"
#include "platform/machine/machine.h"
#include "tools/script_check_parts.h"

namespace script_check {

namespace {

using platform::dos_names::has_drive_prefix;

bool on_drive_a(std::string_view word) {
  return has_drive_prefix(word) && platform::dos_names::upper_char(word[0]) == 'A';
}

// As the interpreter finds a program: the name as given, and without an
// extension also with .COM, .EXE and .BAT.
bool program_on_disk(const std::string& name) {
  const std::size_t slash = name.find_last_of("\\/");
  const std::size_t dot = name.rfind('.');
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  if (has_extension) return platform::dos().exists(name);
  for (const char* ext : {"", ".COM", ".EXE", ".BAT"}) {
    if (platform::dos().exists(name + ext) && !platform::dos().is_directory(name + ext)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool disk_has_file(std::string_view dos_name) {
  const platform::DosFiles& dos = platform::dos();
  if (dos.exists(dos_name)) return true;
  const auto found = dos.find_files(dos_name, 0);
  return found && !found->empty();
}

void check_command_files(std::string_view command, int line, Report& report) {
  const std::vector<std::string> words = platform::split_command_line(command);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (i == 0) {
      // A bare name is an internal command or a program found on the
      // search path; only a name with a place on this disk is looked up.
      const bool placed = on_drive_a(word) || (!has_drive_prefix(word) && word.find('\\') != std::string::npos);
      if (placed && !program_on_disk(word)) {
        report.error(line, "program " + word + " is not on the disk");
      }
    } else if (on_drive_a(word) && !disk_has_file(word)) {
      report.error(line, word + " names nothing on the disk");
    }
  }
}

}  // namespace script_check
