// Page files and window files loaded over the swap files of the current
// directory. The targets are plain names, so a swap file is replaced only
// when the swap files live in the current directory.
#include "winlib/files_and_devices.h"
#include "winlib/window_manager.h"

namespace winlib {

std::int16_t load_page_file(const char* path) { return copy_file(path, "menutemp.dat"); }

std::int16_t load_window_file(const char* path) { return copy_file(path, "win.dat"); }

}  // namespace winlib
