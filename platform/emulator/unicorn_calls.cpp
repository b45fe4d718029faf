#include "platform/emulator/unicorn_calls.h"

#include <sys/prctl.h>

namespace platform::emulator {

Outcome<const UnicornCalls*> unicorn() {
  static UnicornCalls calls;
  static const Outcome<void> loaded = [] {
    // The engine asks for huge pages for its translation buffer (1 GiB of
    // address space): the first block it translates would make 2 MB of it
    // resident, of which a DOS program uses a few kB. Without huge pages
    // the buffer takes only the pages written. This run's children inherit
    // the setting; it changes nothing but how their memory is paged.
    prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
    return load_library(
        "libunicorn.so.2",
        {{"uc_open", calls.open},
         {"uc_close", calls.close},
         {"uc_mem_map_ptr", calls.mem_map_ptr},
         {"uc_reg_read_batch", calls.reg_read_batch},
         {"uc_reg_write_batch", calls.reg_write_batch},
         {"uc_reg_read", calls.reg_read},
         {"uc_reg_write", calls.reg_write},
         {"uc_hook_add", calls.hook_add},
         {"uc_emu_start", calls.emu_start},
         {"uc_emu_stop", calls.emu_stop},
         {"uc_ctl", calls.ctl},
         {"uc_strerror", calls.error_text}},
        {.not_loaded = "DOS programs need libunicorn2 (the CPU emulator library): ",
         .after_reason = "",
         .lacks_calls =
             "DOS programs need libunicorn2: the library found lacks the calls of unicorn 2"});
  }();
  if (!loaded) return Outcome<const UnicornCalls*>::failure(loaded.error);
  return accepted<const UnicornCalls*>(&calls);
}

}  // namespace platform::emulator
