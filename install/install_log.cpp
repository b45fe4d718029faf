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

// Control characters from the script (an escape sequence, a CR that would
// overwrite the line when the log is shown) in caret form, as DOS shows them:
// ESC is ^[, CR ^M; 0x7F is ^?.
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      out += '^';
      out += static_cast<char>(b == 0x7F ? '?' : b + 0x40);
    } else {
      out += c;
    }
  }
  return out;
}

// A log that cannot be written (a full disk, /dev/full) is said once on the
// screen; the run goes on.
void report_failed_write(const std::string& why) {
  static std::string said_for;
  if (said_for == log_path()) return;
  said_for = log_path();
  platform::console().write_text("Install log not written: " + why + "\r\n");
}

// Appends one line; false with the reason when the log did not take it.
bool write_line(const std::string& line, std::string& why) {
  const auto opened = platform::open_setting_file(log_path(), platform::SettingFileUse::append);
  if (!opened) {
    why = opened.error;
    return false;
  }
  std::FILE* f = *opened;
  errno = 0;
  const bool written = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  const int write_error = errno;
  // The close flushes the line: a full disk shows there at the latest.
  if (std::fclose(f) != 0 || !written) {
    const int err = write_error != 0 ? write_error : errno;
    why = std::strerror(err != 0 ? err : ENOSPC);
    return false;
  }
  return true;
}

std::string log_line(std::string_view dir, std::string_view command, std::string_view outcome) {
  std::string line = escaped(dir);
  line += "> ";
  line += escaped(command);
  line += " => ";
  line += escaped(outcome);
  line += '\n';
  return line;
}

void append_line(std::string_view dir, std::string_view command, std::string_view outcome) {
  if (log_path().empty()) return;
  if (std::string why; !write_line(log_line(dir, command, outcome), why))
    report_failed_write(log_path() + ": " + why);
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
  // The run's first line, written now: a log that cannot take a line (a
  // full disk, /dev/full, a file past its size limit) stops the start like
  // one that cannot be opened, and each run's lines begin with where it
  // started.
  if (std::string why; !write_line(log_line(current_directory(), "install", "started"), why)) {
    error = "Can't write the install log " + log_path() + ": " + why;
    return false;
  }
  // A DOS program that had to be stopped says why on the screen; the log
  // keeps it beside the command that ran it.
  platform::machine().note_dos_program = [](std::string_view why) {
    append_line(current_directory(), why, "stopped, error level 255");
  };
  return true;
}

}  // namespace installer
