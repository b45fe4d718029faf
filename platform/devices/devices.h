// The devices of the machine beside its screen: the clock, the printer on
// LPT1 and the speaker, chosen once at start from the settings. The machine
// owns them; the window library reaches them through the machine's BIOS-like
// calls (platform/machine/machine.h); its settings table fills DeviceSettings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/base.h"
#include "platform/devices/printer.h"
#include "platform/devices/speaker.h"

namespace platform {

struct DeviceSettings {
  std::string printer;
  std::string print_command;
  std::string speaker;
};

struct Devices {
  std::unique_ptr<Clock> clock = std::make_unique<SystemClock>();
  std::unique_ptr<Printer> printer = std::make_unique<NoPrinter>();
  std::unique_ptr<Speaker> speaker = std::make_unique<SilentSpeaker>(*clock);

  // The devices of settings; a message when one cannot be set up (the
  // devices are then left as they were).
  Outcome<void> start(const DeviceSettings& settings);
};

}  // namespace platform
