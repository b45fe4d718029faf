#include "platform/emulator/unicorn_calls.h"

#include <dlfcn.h>
#include <sys/prctl.h>

namespace platform::emulator {

namespace {

template <typename F>
bool find(void* library, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(library, name));
  return f != nullptr;
}

}  // namespace

Outcome<const UnicornCalls*> unicorn() {
  static UnicornCalls calls;
  static std::string failure;
  static bool tried = false;
  if (!tried) {
    tried = true;
    // The engine asks for huge pages for its translation buffer (1 GiB of
    // address space): the first block it translates would make 2 MB of it
    // resident, of which a DOS program uses a few kB. Without huge pages
    // the buffer takes only the pages written. This run's children inherit
    // the setting; it changes nothing but how their memory is paged.
    prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
    void* library = dlopen("libunicorn.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* why = dlerror();
      failure = std::string("DOS programs need libunicorn2 (the CPU emulator library): ") +
                (why != nullptr ? why : "not found");
    } else if (!find(library, "uc_open", calls.open) || !find(library, "uc_close", calls.close) ||
               !find(library, "uc_mem_map_ptr", calls.mem_map_ptr) ||
               !find(library, "uc_reg_read_batch", calls.reg_read_batch) ||
               !find(library, "uc_reg_write_batch", calls.reg_write_batch) ||
               !find(library, "uc_reg_read", calls.reg_read) ||
               !find(library, "uc_reg_write", calls.reg_write) ||
               !find(library, "uc_hook_add", calls.hook_add) ||
               !find(library, "uc_emu_start", calls.emu_start) ||
               !find(library, "uc_emu_stop", calls.emu_stop) || !find(library, "uc_ctl", calls.ctl) ||
               !find(library, "uc_strerror", calls.error_text)) {
      failure = "DOS programs need libunicorn2: the library found lacks the calls of unicorn 2";
    }
  }
  if (!failure.empty()) return Outcome<const UnicornCalls*>::failure(failure);
  return accepted<const UnicornCalls*>(&calls);
}

}  // namespace platform::emulator
