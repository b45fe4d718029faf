// A small application of the window library's devices: it draws a print
// page, stores it in a page record file and loads it back, prints it, and
// plays the tune file DEMO.TUN, reporting each step in a window.
#pragma once

namespace devices_demo {

// Runs the demonstration in the current directory on a started machine.
// 0 when every step did what it should, 1 when one failed.
int run_devices_demo();

}  // namespace devices_demo
