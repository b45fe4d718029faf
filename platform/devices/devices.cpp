// The devices a run's settings choose.
#include "platform/devices/devices.h"

namespace platform {

Outcome<void> Devices::start(const DeviceSettings& settings) {
  auto p = make_printer(settings.printer, settings.print_command);
  if (!p) return Outcome<void>::failure(std::move(p.error));
  auto s = make_speaker(settings.speaker, *clock);
  if (!s) return Outcome<void>::failure(std::move(s.error));
  printer = std::move(*p);
  speaker = std::move(*s);
  return accepted();
}

}  // namespace platform
