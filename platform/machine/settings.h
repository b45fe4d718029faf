// The settings of a run: environment variables, each a row of one table that
// says its name, what it means (as --help prints it) and the field it fills.
// The environment is read once, by Settings::from_environment; a new setting
// is a field and a row.
#pragma once

#include <cstdio>
#include <span>
#include <string>

namespace platform {

struct Settings {
  std::string drives;         // WINLIB_DRIVES
  std::string screen;         // WINLIB_SCREEN: "terminal" (also when empty) or "headless"
  std::string key_script;     // WINLIB_KEYS
  std::string screen_dump;    // WINLIB_SCREEN_DUMP
  std::string printer;        // WINLIB_PRINTER
  std::string print_command;  // WINLIB_PRINT_COMMAND
  std::string speaker;        // WINLIB_SPEAKER
  std::string answers;        // WINLIB_ANSWERS
  std::string record;         // WINLIB_RECORD
  std::string dos_programs;   // WINLIB_DOS_PROGRAMS: "on" (also when empty) or "off"
  std::string host_programs;  // WINLIB_HOST_PROGRAMS: "sandbox" (also when empty), "direct", "off"

  bool headless() const { return screen == "headless"; }
  // Every row's variable, as it stands (unset reads as empty). Nothing is
  // checked here: start_machine says what is wrong with a value.
  static Settings from_environment();
};

struct Setting {
  const char* variable;
  // As --help shows it: the first line beside the name, each "\n" starting
  // a line of its own under the first.
  const char* meaning;
  std::string Settings::*field;  // null: a program's own setting, read by it
};

// The platform's settings, in the order --help lists them.
std::span<const Setting> settings_table();

// The rows as --help prints them, one "  NAME  meaning" each.
void print_settings(std::FILE* out, std::span<const Setting> rows);

}  // namespace platform
