// The devices of the machine beside its screen: the clock, the printer on
// LPT1 and the speaker, chosen once at start from the settings. The window
// library reaches them through the BIOS-like calls below.
//   WINLIB_PRINTER        none (default), queue, queue:NAME or file:PATH
//   WINLIB_PRINT_COMMAND  the print command of a queue, words separated by
//                         blanks (default lp)
//   WINLIB_SPEAKER        silent (default), alsa[:DEVICE], wav:FILE or
//                         pcspeaker[:PATH]
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/clock.h"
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

Devices& devices();

// int 17h for printer port (0 = LPT1): the status request and the print
// request, each answering the status byte. A port without a printer answers
// I/O error.
std::uint8_t bios_printer_status(int port);
std::uint8_t bios_printer_print(int port, std::uint8_t byte);
// Ends the print job of LPT1 (a queue then gets what was sent).
void end_printer_job();

// The speaker: a tone (0 Hz: silence) and a wait in milliseconds during
// which it sounds. The wait is a wait point: the screen is shown first, and
// a pending ending signal ends the program within a tenth of a second.
void speaker_tone(std::uint32_t hz);
void speaker_wait(std::uint32_t ms);

}  // namespace platform
