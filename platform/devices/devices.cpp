// The devices a run's settings choose.
#include "platform/devices/devices.h"

#include <cstdlib>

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

}  // namespace platform
