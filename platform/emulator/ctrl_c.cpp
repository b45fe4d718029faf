// Ctrl+C at a DOS input call, with a handler of the program's own at
// INT 23h: DOS shows ^C and calls the handler as an interrupt, remembering
// the stack pointer. The handler returns to F000:0F00, where the return is
// judged as DOS judges it: with the stack as it was (IRET, RETF 2) the
// interrupted call starts again; with a word more on it (RETF), that word
// is dropped, and a carry flag set then ends the program, a clear one
// starts the call again. A handler may also end the program itself.
#include "platform/emulator/dos_machine.h"

namespace platform::emulator {

bool DosMachine::call_ctrl_c_handler() {
  const auto stub = static_cast<std::uint16_t>(stub_offset + 8 * 0x23);
  const std::uint16_t off = word(0, 4 * 0x23);
  const std::uint16_t seg = word(0, 4 * 0x23 + 2);
  if (off == stub && seg == bios_segment) return false;
  Regs h = call_regs;
  h.sp = static_cast<std::uint16_t>(h.sp - 6);
  set_word(h.ss, static_cast<std::uint16_t>(h.sp + 4), call_regs.flags);
  set_word(h.ss, static_cast<std::uint16_t>(h.sp + 2), bios_segment);
  set_word(h.ss, h.sp, ctrl_c_return);
  h.flags &= static_cast<std::uint16_t>(~0x0300);  // IF and TF
  h.cs = seg;
  h.ip = off;
  ctrl_c_calls.push_back(call_regs);
  resume = h;
  return true;
}

void DosMachine::ctrl_c_returned(Regs& r) {
  if (ctrl_c_calls.empty()) {
    stop(program_name() + ": returned from a Ctrl+C handler DOS did not call");
    return;
  }
  const Regs call = ctrl_c_calls.back();
  ctrl_c_calls.pop_back();
  bool abort = false;
  if (r.ss != call.ss || r.sp != call.sp) {
    r.sp = static_cast<std::uint16_t>(r.sp + 2);
    abort = (r.flags & Regs::carry) != 0;
  }
  if (abort) {
    terminate(0, 1);
    return;
  }
  // The call again, from its INT instruction, with the registers the
  // handler kept.
  r.cs = call.cs;
  r.ip = static_cast<std::uint16_t>(call.ip - 2);
}

}  // namespace platform::emulator
