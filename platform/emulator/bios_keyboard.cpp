// INT 16h, the BIOS keyboard, from the platform's keyboard (the terminal or
// a key script).
#include "platform/console/console.h"
#include "platform/emulator/dos_machine.h"

namespace platform::emulator {

std::uint16_t DosMachine::read_key() {
  if (pending_key) {
    const std::uint16_t code = *pending_key;
    pending_key.reset();
    return code;
  }
  show();
  return services.keyboard.read_key();
}

std::optional<std::uint16_t> DosMachine::peek_key() {
  if (pending_key) return pending_key;
  if (services.keyboard.key_waiting()) {
    show();
    pending_key = services.keyboard.read_key();
    return pending_key;
  }
  show_now_and_then();
  return std::nullopt;
}

void bios_keyboard(DosMachine& m, Regs& r) {
  switch (r.ah()) {
    case 0x00:
    case 0x10:
      r.ax = m.read_key();
      return;
    case 0x01:
    case 0x11:
      if (const auto code = m.peek_key()) {
        r.ax = *code;
        r.set_zero(false);
      } else {
        r.set_zero(true);
      }
      return;
    case 0x02:
    case 0x12:
      r.set_al(m.services.keyboard.shift_state());
      if (r.ah() == 0x12) r.set_ah(0);
      return;
    case 0x03:  // typematic rate: nothing to set on a terminal
      return;
    case 0x05:  // put a key into the buffer
      if (m.pending_key) {
        r.set_al(1);
      } else {
        m.pending_key = r.cx;
        r.set_al(0);
      }
      return;
    default:
      m.unserved("BIOS function", 0x16, r);
  }
}

}  // namespace platform::emulator
