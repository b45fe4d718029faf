// CON and PRN as the machine has them: the console and the printer of LPT1.
#include <cerrno>
#include <chrono>

#include "platform/machine/device_links.h"

namespace platform {

namespace {

// A busy printer is asked again after a millisecond, for up to ten seconds,
// as the BIOS's own time-out would give up.
constexpr int busy_looks_max = 10000;

Result<void> print_bytes(std::string_view bytes) {
  for (const char c : bytes) {
    for (int look = 0;; ++look) {
      const std::uint8_t status = bios_printer_print(0, static_cast<std::uint8_t>(c));
      constexpr std::uint8_t failed =
          printer_status::io_error | printer_status::out_of_paper | printer_status::time_out;
      if ((status & failed) != 0) return Result<void>::failure(EIO);
      if ((status & printer_status::selected) != 0) break;  // taken
      if (look >= busy_looks_max) return Result<void>::failure(ETIMEDOUT);
      devices().clock->sleep(std::chrono::milliseconds(1));
    }
  }
  return success();
}

}  // namespace

DeviceLinks machine_device_links(Console& console, Keyboard& keyboard) {
  DeviceLinks links;
  links.console_write = [&console](std::string_view bytes) {
    console.write_text(bytes);
    return success();
  };
  links.console_read = [&keyboard] {
    for (;;) {
      const int c = keyboard.read_char_echo();
      if (c != 0) return c;
      keyboard.read_char_echo();  // an extended key (0, then its scan code) types nothing
    }
  };
  links.printer_write = print_bytes;
  links.printer_close = [] { end_printer_job(); };
  return links;
}

}  // namespace platform
