// The install program from its drive prompt to its shutdown.
#pragma once

#include <cstdint>

namespace installer {

// Runs the whole program: drive prompt, tables, window system, script check,
// title screen, the dialogue, shutdown. Returns the exit status: 1 after a
// start-up failure, else the status of the final clear-screen command.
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
