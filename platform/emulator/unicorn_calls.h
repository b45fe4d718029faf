// The CPU emulator library, loaded the first time a DOS program runs: linked
// in, its 19 MB would be mapped by every start of every program, and the
// programs would not start on a machine without it. Internal to emulator/.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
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

// What a slice of emulation ended with. The library gives up on a few
// invalid instructions it cannot translate (a far call or jump through a
// register, LOCK before an instruction that cannot take it) by calling
// abort(); that comes back here as `gave_up`, and the engine is then
// unusable: it may only be closed.
struct Slice {
  uc_err error = UC_ERR_OK;
  bool gave_up = false;
};

// uc_emu_start with the library's abort() caught, on this thread only.
// An abort() from our own hooks is not caught: it is a fault of ours and
// must end the process as it would anywhere else.
Slice run_slice(const UnicornCalls& calls, uc_engine* engine, std::uint64_t begin,
                std::uint64_t until, std::uint64_t count);

// How many of our hooks are running on this thread (InOurCode keeps it).
extern constinit thread_local int hooks_running;

// Held by every hook for as long as it runs our code. Inline: the block
// hook takes it at every block the CPU runs.
class InOurCode {
 public:
  InOurCode() { ++hooks_running; }
  ~InOurCode() { --hooks_running; }
  InOurCode(const InOurCode&) = delete;
  InOurCode& operator=(const InOurCode&) = delete;
};

}  // namespace platform::emulator
