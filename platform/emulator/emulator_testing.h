// The emulator floor's testing face: what tests set to make the run loop's
// rare moments happen at every step. Program code never includes it (the
// include check allows only the floors' faces there).
#pragma once

namespace platform::emulator_testing {

// The CPU returns to the run loop at the start of every block of code, as
// if each slice ended there, instead of every few milliseconds, and the loop
// shows the screen after each slice as if a tenth of a second had passed:
// what a heavily loaded machine does now and then at any place of a program.
void set_slice_end_at_every_block(bool on);

}  // namespace platform::emulator_testing
