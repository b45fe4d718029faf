// The steps of the installation dialogue, in the order the driver calls them.
// Each returns 0 for success and 1 for failure; the driver turns a failure
// into its message window. Every step reads install.sys afresh through the
// section scan and keeps nothing of it.
#pragma once

#include <cstdint>
#include <string>

namespace installer {

// Shows the information files of a mode (the number typed in the mode menu),
// each in a full-screen window with the viewer. 1 when one cannot be shown.
std::int16_t show_info_files(std::int16_t mode);
// The package menu: sets package_choice (1 to the entry count).
std::int16_t choose_package();
// Loads the chosen package's paths into path_table, the first one on the
// destination drive; sets path_count also when it fails.
std::int16_t load_paths();
// The paths dialog: shows and edits the paths, asks for confirmation, makes
// the missing directories and turns path_table into full paths ending in
// "\"; records the directories made in created_dirs.
std::int16_t edit_paths();
// The directories of path_table made where missing, after the user confirmed
// them; path_table becomes full paths ending in "\" and created_dirs the
// directories as made. 1 when one cannot be made.
std::int16_t make_package_directories();
// Installation: the package's command sections, path by path.
std::int16_t run_install_commands();
// Deinstallation: the package's listed files deleted, pass by pass, then its
// directories removed as far as they are empty.
std::int16_t remove_package();
// The follow-up calls of the package and mode after a success. On failure
// command_line holds the call that failed.
std::int16_t run_child_calls(std::int16_t mode);

// The "WORKING!" window 4 that stands whenever no dialogue is shown.
void open_working_window();

// Paths and directories that the steps share.
// The root of the destination drive, "C:\", whether dest_drive reads "C" or "C:".
std::string destination_root();
// Selects start_drive and changes to start_directory.
void return_to_start();
// Calls return_to_start when it leaves its scope, on every way out.
struct BackToStart {
  BackToStart() = default;
  BackToStart(const BackToStart&) = delete;
  BackToStart& operator=(const BackToStart&) = delete;
  ~BackToStart() { return_to_start(); }
};

}  // namespace installer
