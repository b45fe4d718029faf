// The devices of the machine beside its screen: the clock, the printer on
// LPT1 and the speaker, chosen once at start from the settings. The machine
// owns them; the window library reaches them through the machine's BIOS-like
// calls (platform/machine/machine.h).
//   WINLIB_PRINTER        none (default), queue, queue:NAME or file:PATH
//   WINLIB_PRINT_COMMAND  the print command of a queue, words separated by
//                         blanks (default lp)
//   WINLIB_SPEAKER        silent (default), alsa[:DEVICE], wav:FILE or
//                         pcspeaker[:PATH]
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
  static DeviceSettings from_environment();
};

struct Devices {
  std::unique_ptr<Clock> clock = std::make_unique<SystemClock>();
  std::unique_ptr<Printer> printer = std::make_unique<NoPrinter>();
  std::unique_ptr<Speaker> speaker = std::make_unique<SilentSpeaker>(*clock);

  // The devices of settings; false and a message when one cannot be set up.
  bool start(const DeviceSettings& settings, std::string& error);
};

}  // namespace platform
