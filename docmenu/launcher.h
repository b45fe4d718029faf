// docmenu: a one-screen menu that starts the documentation reader.
#pragma once

namespace launcher {

// Runs the menu. program_path is the program's own path as a DOS path
// ("A:\DOCS\DOCMENU.EXE"); the menu and the reader work in its directory.
// Returns the exit status: that of the final change back to the start
// directory, 0 when it succeeds and -1 when it fails.
int run_docmenu(const char* program_path);

}  // namespace launcher
