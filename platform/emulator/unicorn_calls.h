// The CPU emulator library, loaded the first time a DOS program runs: linked
// in, its 19 MB would be mapped by every start of every program, and the
// programs would not start on a machine without it. Internal to emulator/.
#pragma once

#include <unicorn/unicorn.h>

#include <string>

#include "platform/base/base.h"

namespace platform::emulator {

struct UnicornCalls {
  decltype(&uc_open) open = nullptr;
  decltype(&uc_close) close = nullptr;
  decltype(&uc_mem_map_ptr) mem_map_ptr = nullptr;
  decltype(&uc_reg_read_batch) reg_read_batch = nullptr;
  decltype(&uc_reg_write_batch) reg_write_batch = nullptr;
  decltype(&uc_reg_read) reg_read = nullptr;
  decltype(&uc_reg_write) reg_write = nullptr;
  decltype(&uc_hook_add) hook_add = nullptr;
  decltype(&uc_emu_start) emu_start = nullptr;
  decltype(&uc_emu_stop) emu_stop = nullptr;
  decltype(&uc_ctl) ctl = nullptr;
  decltype(&uc_strerror) error_text = nullptr;
};

// The calls, or the message for the user ("DOS programs need libunicorn2
// ...") when the library is not there.
Outcome<const UnicornCalls*> unicorn();

}  // namespace platform::emulator
