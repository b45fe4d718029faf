// The private folders that runs ended without removing (SIGKILL, a fault).
// Internal to the dos floor.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Removes, in tmp, the folders named prefix... that are ours (our user,
// mode 0700) and whose owner, the process id in the file owner_file inside,
// is gone. A folder without that file, or of a live process, stays.
void remove_left_behind(const std::string& tmp, std::string_view prefix,
                        const char* owner_file);

}  // namespace platform
