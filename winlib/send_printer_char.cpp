// One character to the printer through the BIOS printer service, with the
// library's own wait: up to 10,000,000 polls while the printer is busy, and
// as many hand-overs while it does not take the character.
#include "platform/machine/machine.h"
#include "winlib/files_and_devices.h"
#include "winlib/library_state.h"

namespace winlib {

namespace {

constexpr std::uint32_t poll_limit = 10'000'000;
constexpr std::int16_t time_out_result = 3;
// Bits that end the wait at once: time-out, I/O error, out of paper.
constexpr std::uint8_t error_bits = platform::printer_status::time_out |
                                    platform::printer_status::io_error |
                                    platform::printer_status::out_of_paper;

// The tests of one unsuccessful poll; a result when the wait ends.
std::int16_t failed_poll(std::uint8_t status, std::uint32_t& counter) {
  LibraryState& s = library();
  if (counter == poll_limit) s.io_error = time_out_result;
  if ((status & error_bits) != 0) return status;
  if (s.io_error != 0) return s.io_error;
  ++counter;
  return 0;
}

}  // namespace

std::int16_t send_printer_char(std::int16_t ch) {
  LibraryState& s = library();
  s.io_error = 0;
  const int port = s.printer_port;
  std::uint32_t counter = 0;
  for (;;) {
    const std::uint8_t status = platform::bios_printer_status(port);
    if ((status & platform::printer_status::not_busy) != 0) break;
    if (const std::int16_t r = failed_poll(status, counter)) return r;
  }
  counter = 0;
  const auto byte = static_cast<std::uint8_t>(ch & 0xFF);
  for (;;) {
    const std::uint8_t status = platform::bios_printer_print(port, byte);
    if ((status & platform::printer_status::selected) != 0) return 0;
    if (const std::int16_t r = failed_poll(status, counter)) return r;
  }
}

}  // namespace winlib
