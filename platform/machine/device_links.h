// What the DOS devices CON, PRN and LPT1 are connected to in a machine.
// Internal to platform/machine/.
#pragma once

#include "platform/machine/machine.h"

namespace platform {

// CON is the console's text output and its read of a character with echo,
// PRN and LPT1 the printer of LPT1.
DeviceLinks machine_device_links(Console& console, Keyboard& keyboard);

}  // namespace platform
