// The install program from its drive prompt to its shutdown.
#pragma once

#include <cstdint>

namespace installer {

// The exit statuses of install, for the scripts that run it. A key script
// used up ends a run with 2 and an ending signal with 128 + its number.
namespace exit_status {
inline constexpr int completed = 0;         // the chosen mode and its follow-up calls
inline constexpr int not_completed = 1;     // also every start-up failure
inline constexpr int usage = 2;             // an argument the program does not take
inline constexpr int follow_up_failed = 3;  // completed, but a follow-up call failed
}  // namespace exit_status

// Runs the whole program: drive prompt, tables, window system, script check,
// title screen, the dialogue, shutdown. Returns the exit status above.
int run_install_program();

// The longest title that fits inside the title screen's frame when centred.
inline constexpr int title_width_max = 76;

// Allocates the nine tables in their order; false (and none left) when one
// cannot be had.
bool allocate_tables();
void release_tables();

// Draws the title screen with the script's title and waits for a key.
void show_title_screen(const char* title);

// The installation dialogue; returns non-zero when the program is to end.
std::int16_t run_installation();

}  // namespace installer
