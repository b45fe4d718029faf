// The installer's program-wide variables and its nine fixed-size tables,
// created at start-up and used by every step of the dialogue.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace installer {

inline constexpr std::size_t menu_slots = 15;
inline constexpr std::size_t menu_slot_size = 80;
inline constexpr std::size_t path_slots = 15;
inline constexpr std::size_t path_slot_size = 256;
inline constexpr std::size_t label_slots = 15;
inline constexpr std::size_t label_slot_size = 80;
inline constexpr std::size_t command_slots = 25;
inline constexpr std::size_t command_slot_size = 256;
inline constexpr std::size_t created_dir_slots = 16;
inline constexpr std::size_t created_dir_slot_size = 256;
inline constexpr std::size_t script_line_size = 256;

template <std::size_t Slots, std::size_t Size>
using Table = std::array<std::array<char, Size>, Slots>;

using MenuTable = Table<menu_slots, menu_slot_size>;
using PathTable = Table<path_slots, path_slot_size>;
using LabelTable = Table<label_slots, label_slot_size>;
using CommandTable = Table<command_slots, command_slot_size>;
using CreatedDirTable = Table<created_dir_slots, created_dir_slot_size>;
using Line = std::array<char, script_line_size>;

// How the dialogue ended, for the program's exit status.
enum class Outcome : std::uint8_t {
  not_completed,     // a step failed or the user cancelled
  completed,         // the chosen mode and its follow-up calls
  follow_up_failed,  // the chosen mode completed, a follow-up call failed
};

struct InstallerState {
  std::int16_t start_drive = 0;                // 0 = A
  std::array<char, 256> start_directory{};    // with drive, at most 255 characters
  std::array<char, 3> dest_drive{};           // letter, room for ":", terminator
  std::int16_t dest_drive_number = 0;          // 0 = A
  std::int16_t package_choice = 1;
  std::int16_t path_count = 0;
  Outcome outcome = Outcome::not_completed;  // set by run_installation
  // The host file of the install log (WINLIB_INSTALL_LOG); empty: no log.
  std::string install_log;

  // The nine tables, allocated on the heap at start-up in this order and
  // released at shutdown; null outside that time.
  std::unique_ptr<MenuTable> menu_entries;
  std::unique_ptr<Line> script_line;  // the block last read from install.sys
  std::unique_ptr<std::array<char, 25>> mode_name;
  std::unique_ptr<PathTable> path_table;
  std::unique_ptr<LabelTable> path_labels;
  std::unique_ptr<Line> command_line;
  std::unique_ptr<CommandTable> command_names;
  std::unique_ptr<CommandTable> command_args;
  std::unique_ptr<CreatedDirTable> created_dirs;
};

// The one installer state of the program.
InstallerState& state();

}  // namespace installer
