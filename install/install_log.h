// The install log of unattended and audited runs. When the setting
// WINLIB_INSTALL_LOG names a host file, every command line the installer runs
// and every change it makes on the disk (install commands, follow-up calls,
// deletions and their probes, directories made and removed) is appended to
// it, one line each:
//
//   C:\DEMO> COPY A:\PROG\*.* C:\DEMO\  => 0
//
// the DOS current directory, the command, and its result (0 success, else the
// command's status or the DOS error number). A run's lines begin with
// "A:\> install => started", written at start: a log that cannot take a
// line stops the start. Without the setting nothing is written. The file is
// opened, appended to and closed for every line.
#pragma once

#include <string>
#include <string_view>

namespace installer {

// Takes the log's file from the installer's own setting (WINLIB_INSTALL_LOG).
void read_install_log_setting();

// Appends "<current directory>> <command> => <result>".
void log_command(std::string_view command, int result);
// The same for a command that changed the directory: the one it ran in.
void log_command_in(std::string_view directory, std::string_view command, int result);
// Appends a line that was refused and not run: "... => refused: <why>".
void log_refused(std::string_view command, std::string_view why);
// Writes the run's first line (true when no log is set); false, with the
// reason in error, when the log did not take it.
bool check_install_log(std::string& error);

}  // namespace installer
