// The devices a run's settings choose.
#include "platform/devices/devices.h"

namespace platform {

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
