// The questions of the installer that an answer file answers, and the waits
// that only want a key to go on.
#pragma once

#include <span>

#include "platform/machine/machine.h"

namespace installer {

namespace questions {
extern const platform::Question drive;    // the destination drive: a letter
extern const platform::Question mode;     // install or deinstall
extern const platform::Question info;     // the information files: skip
extern const platform::Question package;  // the package menu: its number
extern const platform::Question path;     // path1, path2, ...: the paths dialog's rows
extern const platform::Question confirm;  // "... paths OK ?": yes or no
// Every question, for the check at start.
std::span<const platform::Question> all();
}  // namespace questions

// A window that waits for any key (the title screen, the result windows).
// An unattended run with an answer file does not wait: the screen is shown
// and the dialogue goes on.
void acknowledge();

}  // namespace installer
