// docmenu: a one-screen menu that starts the documentation reader.
#pragma once

namespace launcher {

// The exit statuses of docmenu besides those of every run (1 a start-up
// failure, 2 a key script used up, 128 + N a signal).
namespace exit_status {
inline constexpr int done = 0;           // left by Exit
inline constexpr int not_returned = 1;   // the start directory could not be made current again
inline constexpr int reader_failed = 3;  // left by Exit after a run of the reader failed
}  // namespace exit_status

// Runs the menu. program_path is the program's own path as a DOS path
// ("A:\DOCS\DOCMENU.EXE"); the menu and the reader work in its directory.
// Returns the exit status above.
int run_docmenu(const char* program_path);

}  // namespace launcher
