// The private folders that runs ended without removing (SIGKILL, a fault).
// Internal to the dos floor.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The mkdtemp pattern of a new private folder in tmp: prefix, the process
// id, a dash, XXXXXX. The name says whose the folder is from the moment it
// exists: a run that dies before anything is in it leaves a folder that the
// removal below still knows to be of a run that is gone.
std::string private_folder_pattern(const std::string& tmp, std::string_view prefix);

// Removes, in tmp, the folders named prefix... that are ours (our user,
// mode 0700) and whose owner is gone: the process id in the file owner_file
// inside, or, while that file is not written yet, the one in the name. A
// folder of a live process, or whose owner neither tells, stays.
void remove_left_behind(const std::string& tmp, std::string_view prefix,
                        const char* owner_file);

// Called with the host path of each private folder just made, before
// anything is put in it; the testing face sets what it does (nothing by
// default).
void private_folder_made(const std::string& host);
void set_private_folder_made_hook(std::function<void(const std::string&)> hook);

}  // namespace platform
