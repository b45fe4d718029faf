// The folder a fuzz target runs in, as the drive its files go on.
#pragma once

#include <string>

namespace fuzz_support {

// The host path of the folder the process runs in; aborts when it cannot be
// told (a fuzz run is of no use then).
std::string working_folder();

// Installs a fresh machine whose drive A: is that folder, current.
void install_machine_on_working_folder();

}  // namespace fuzz_support
