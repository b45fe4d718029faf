// The glyphs the terminal shows for the screen's character bytes. Internal
// to the terminal backend.
#pragma once

#include "platform/terminal/terminal_frame.h"

namespace platform {

// Fills can.glyph (and can.in_line_drawing) for the user's locale and the
// current terminal's description; can.line_drawing_on must be set before.
void choose_glyphs(TerminalAbilities& can);

}  // namespace platform
