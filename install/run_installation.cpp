#include "install/install_program.h"

namespace installer {

// The dialogue (mode menu, information files, package menu, paths, commands
// or deinstallation, result, follow-up calls) is not built yet: the program
// goes from the title screen straight to its shutdown.
std::int16_t run_installation() { return 1; }

}  // namespace installer
