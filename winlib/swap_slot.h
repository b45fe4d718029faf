// Slots of the 4056-byte swap files WIN.DAT and SCREEN.DAT: a screen image
// (from and into the work image) and the live window state, at slot n x 4056.
#pragma once

#include <cstdint>

#include "winlib/library_state.h"

namespace winlib {

// Reads slot n into the work image and the live window state: 0, -1 when the
// slot lies past the end of the file, or an error number. The window state
// is taken only when whole.
std::int16_t read_swap_slot(SwapFile file, std::int16_t n);
// What goes into the image half of a slot: the work image as it stands, or
// the whole screen, captured into the work image once the file is open.
enum class SlotImage : std::uint8_t { as_is, from_screen };

// Writes the work image and the live window state into slot n. A status.
std::int16_t write_swap_slot(SwapFile file, std::int16_t n, SlotImage image = SlotImage::as_is);

}  // namespace winlib
