// --help and --version of the programs: a short usage that says what the
// program does, the settings it reads and where its manual is; and the
// refusal of an argument a program does not take.
#pragma once

#include <cstdio>
#include <cstring>
#include <span>

#include "platform/machine/settings.h"

#ifndef PROJECT_VERSION_TEXT
#define PROJECT_VERSION_TEXT "unknown"
#endif

namespace program_usage {

// The installer's own setting, read by the installer itself.
inline constexpr platform::Setting install_settings[] = {
    {"WINLIB_INSTALL_LOG", "file to which every command line the installer runs is added",
     nullptr},
};

inline constexpr const char* install_usage =
    "Usage: install [--record FILE]\n"
    "Installs or removes a software package as the script install.sys in the\n"
    "current directory (the distribution disk) describes it. The destination\n"
    "drive is typed at the first prompt; the rest is a dialogue on an 80 x 25\n"
    "screen. --record FILE writes the answers given into FILE, an answer file\n"
    "that WINLIB_ANSWERS replays.\n"
    "\n"
    "Exit status: 0 the installation or deinstallation completed, 1 it did not\n"
    "(a step failed, it was cancelled, or the program could not start), 2 a\n"
    "wrong argument or a key script used up, 3 it completed but a follow-up\n"
    "call failed, 128 + N ended by signal N.\n";

inline constexpr const char* docmenu_usage =
    "Usage: docmenu\n"
    "Shows the documentation menu of a distribution disk and starts the\n"
    "documentation reader tindera.exe from the program's own directory.\n"
    "The program takes no arguments.\n"
    "\n"
    "Exit status: 0 left by Exit, 1 it could not start or return to its\n"
    "directory, 2 a wrong argument or a key script used up, 3 left by Exit\n"
    "after a run of the reader failed, 128 + N ended by signal N.\n";

inline constexpr const char* manual_text =
    "Manual: man 7 dosinstall (settings), man 5 install.sys (the script).\n";

// When the first argument is --help or --version, prints the answer and
// returns true: the caller then ends with status 0. --help lists the
// platform's settings and then the program's own; a program without the
// settings is an author tool, whose manual is its own page in section 1.
inline bool answer(int argc, char** argv, const char* name, const char* usage,
                   bool with_settings = true,
                   std::span<const platform::Setting> own_settings = {}) {
  if (argc < 2 || argv[1] == nullptr) return false;
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s (dosinstall) %s\n", name, PROJECT_VERSION_TEXT);
    return true;
  }
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(usage, stdout);
    if (with_settings) {
      std::fputs("\n", stdout);
      std::fputs("Settings (environment):\n", stdout);
      platform::print_settings(stdout, platform::settings_table());
      platform::print_settings(stdout, own_settings);
    }
    std::fputs("\n", stdout);
    if (with_settings) {
      std::fputs(manual_text, stdout);
    } else {
      std::printf("Manual: man 1 %s, man 5 install.sys (the script).\n", name);
    }
    return true;
  }
  return false;
}

// An argument the program does not take: says so and prints the usage, both
// on standard error. The caller then ends with status 2.
inline void refuse(const char* name, const char* usage, const char* argument) {
  std::fprintf(stderr, "%s: unknown argument \"%s\"\n", name, argument);
  std::fputs(usage, stderr);
  std::fprintf(stderr, "Try '%s --help' for the settings.\n", name);
}

inline constexpr int usage_status = 2;

}  // namespace program_usage
