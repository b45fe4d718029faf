// The BIOS-like calls on the machine's printer and speaker.
#include <algorithm>

#include "platform/machine/machine.h"

namespace platform {

std::uint8_t bios_printer_status(int port) {
  if (port != 0) return printer_status::io_error;
  return devices().printer->status();
}

std::uint8_t bios_printer_print(int port, std::uint8_t byte) {
  if (port != 0) return printer_status::io_error;
  return devices().printer->print(byte);
}

void end_printer_job() { devices().printer->end_job(); }

void speaker_tone(std::uint32_t hz) { devices().speaker->tone(hz); }

void speaker_wait(std::uint32_t ms) {
  // A timed wait shows the screen first, as every wait does.
  if (ms > 0) console().flush();
  constexpr std::uint32_t slice = 100;
  while (ms > 0) {
    const std::uint32_t n = std::min(ms, slice);
    devices().speaker->wait(n);
    ms -= n;
    check_signals();
  }
}

}  // namespace platform
