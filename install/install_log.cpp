#include "install/install_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "install/installer_state.h"
#include "platform/machine/machine.h"

namespace installer {

namespace {

const std::string& log_path() { return state().install_log; }

void append_line(std::string_view dir, std::string_view command, std::string_view outcome) {
  if (log_path().empty()) return;
  std::FILE* f = std::fopen(log_path().c_str(), "ab");
  if (f == nullptr) return;  // checked at start-up; a later failure cannot stop the run
  std::string line(dir);
  line += "> ";
  line.append(command);
  line += " => ";
  line.append(outcome);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), f);
  std::fclose(f);
}

}  // namespace

void read_install_log_setting() {
  const char* path = std::getenv(program_usage::install_settings[0].variable);
  state().install_log = path != nullptr ? path : "";
}

std::string current_directory() { return platform::dos().current_directory(0).value; }

void log_command(std::string_view command, int result) {
  append_line(current_directory(), command, std::to_string(result));
}

void log_command_in(std::string_view directory, std::string_view command, int result) {
  append_line(directory, command, std::to_string(result));
}

void log_refused(std::string_view command, std::string_view why) {
  append_line(current_directory(), command, std::string("refused: ").append(why));
}

bool check_install_log(std::string& error) {
  if (log_path().empty()) return true;
  std::FILE* f = std::fopen(log_path().c_str(), "ab");
  if (f == nullptr) {
    error = "Can't write the install log " + log_path() + ": " + std::strerror(errno);
    return false;
  }
  std::fclose(f);
  // A DOS program that had to be stopped says why on the screen; the log
  // keeps it beside the command that ran it.
  platform::machine().note_dos_program = [](std::string_view why) {
    append_line(current_directory(), why, "stopped, error level 255");
  };
  return true;
}

}  // namespace installer
