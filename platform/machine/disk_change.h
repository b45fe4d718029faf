// The disk change of a drive that holds a set of disks, as PC emulators
// offer it: a key no DOS program reads (Ctrl+F4) or an answer puts the next
// disk of the set in the drive and shows for a moment which one it is.
// Internal to the machine.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine/answer_file.h"

namespace platform {

struct Machine;

// The key that changes the disk.
inline constexpr std::uint16_t disk_change_key = 0x6100;  // Ctrl+F4

// Puts the next disk in the lowest drive that holds a set and shows it on
// the bottom row ("A: disk 2 of 2 (disk2.img)") until a key comes or a
// second has passed on a terminal; a headless run records it in its screen
// dump. The text shown, or empty when no drive holds a set.
std::string change_disk_shown(Machine& m);

// Programs of this system that a run starts (docmenu's reader) read the
// drive map from the environment: where a drive is a disk taken out of an
// image, they are given its folder, which the sandbox of host programs
// binds (read-only, as the medium is), instead of the image, which it does
// not. Called at the start and at every disk change.
void give_programs_the_drive_map(const Machine& m);

// The PAUSEs of batch files in a run with an answer file: "pause1",
// "pause2", ... in the order they come, answered "key" (go on) or
// "next-disk" (the next disk of the set in its drive, then go on), as an
// installer on floppies asks for its next disk. A run that records its
// answers notes each PAUSE, "next-disk" where Ctrl+F4 changed the disk
// while it waited.
extern const Question pause_question;
// Sets the interpreter's PAUSE answer for a run that answers or records.
void answer_pauses(Machine& m);

}  // namespace platform
