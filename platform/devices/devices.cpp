// The machine's devices and the BIOS-like calls on them.
#include "platform/devices/devices.h"

#include <algorithm>
#include <cstdlib>

#include "platform/machine/machine.h"
#include "platform/base/run_ending.h"

namespace platform {

DeviceSettings DeviceSettings::from_environment() {
  auto get = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value != nullptr ? value : "");
  };
  return DeviceSettings{get("WINLIB_PRINTER"), get("WINLIB_PRINT_COMMAND"), get("WINLIB_SPEAKER")};
}

bool Devices::start(const DeviceSettings& settings, std::string& error) {
  auto p = make_printer(settings.printer, settings.print_command, error);
  if (!p) return false;
  auto s = make_speaker(settings.speaker, *clock, error);
  if (!s) return false;
  printer = std::move(p);
  speaker = std::move(s);
  return true;
}

Devices& devices() {
  static Devices d;
  return d;
}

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
