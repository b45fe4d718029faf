// Shutdown of the window system: the swap files go, the buffers are freed;
// the window states and current_window stay for a later start-up.
#include "platform/machine/machine.h"
#include "winlib/library_state.h"
#include "winlib/window_manager.h"

namespace winlib {

std::int16_t end_window() {
  LibraryState& s = library();
  // Characters sent one by one since the last page go to the printer as a job.
  platform::end_printer_job();
  // Only files this start-up created are deleted: a failed start-up must not
  // take a file of the same name that was there before it.
  for (std::size_t i = 0; i < swap_file_count; ++i) {
    std::string& host = s.swap_host_paths[i];
    if (host.empty()) continue;
    if (s.swap_paths[i]) (void)platform::dos().remove(s.swap_paths[i]->data());
    platform::unregister_cleanup_file(host);
    host.clear();
  }
  // The lock goes after the files it covers.
  platform::dos().release_swap_lock();
  s.release_buffers();
  return 0;
}

}  // namespace winlib
