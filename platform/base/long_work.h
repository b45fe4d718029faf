// Work that runs long without waiting for anything (a copy, a deletion of
// many files, the search of a large folder, a scan of a long file, a batch
// file that loops) calls long_work_tick() between its steps, so that the run
// stays in the user's hands while it works:
//  - an ending signal ends the run there at once, as at a wait point;
//  - at most every long_work_interval_ms the hook of whoever owns the screen
//    and the keyboard runs: it looks for a Ctrl+C typed (and may show what
//    changed on the screen).
// When nothing is due a tick costs a look at a flag and at the clock.
// Floor: base (knows no screen or keyboard; the machine sets the hook).
#pragma once

#include <functional>

namespace platform {

inline constexpr int long_work_interval_ms = 20;

// Called between steps of long work. True when the user has asked to break
// the work (Ctrl+C): the work stops at once and fails. The break stays
// noted, and later ticks answer true, until take_break() takes it.
bool long_work_tick();

// The owner's part of a tick: true when it took a break request (Ctrl+C)
// from the keyboard. Empty: nothing but the signals. Tests may have it run
// more often than every long_work_interval_ms.
void set_long_work_hook(std::function<bool()> hook, int interval_ms = long_work_interval_ms);

// Notes a break as the hook does.
void note_break();
// Is a break noted and not yet taken?
bool break_noted();
// Takes the noted break: true once for each one.
bool take_break();

}  // namespace platform
