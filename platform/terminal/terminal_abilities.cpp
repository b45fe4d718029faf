#include "platform/terminal/terminal_abilities.h"

#include <algorithm>

#include "platform/terminal/terminal_glyphs.h"
#include "platform/terminal/terminal_type.h"

namespace platform {

// What the description of the terminal curses runs on offers.
TerminalAbilities abilities_of_terminal() {
  TerminalAbilities can;
  can.cursor_address = terminfo_string("cup");
  can.column_address = terminfo_string("hpa");
  can.clear_screen = terminfo_string("clear");
  can.normal = terminfo_string("sgr0");
  can.foreground = terminfo_string("setaf");
  can.background = terminfo_string("setab");
  can.bold = terminfo_string("bold");
  can.reverse = terminfo_string("rev");
  can.line_drawing_on = terminfo_string("smacs");
  can.line_drawing_off = terminfo_string("rmacs");
  can.enable_line_drawing = terminfo_string("enacs");
  can.cursor_hidden = terminfo_string("civis");
  can.cursor_normal = terminfo_string("cnorm");
  can.cursor_block = terminfo_string("cvvis");
  can.bell = terminfo_string("bel");
  can.erase_chars = terminfo_string("ech");
  can.carriage_return = terminfo_string("cr");
  can.cursor_down = terminfo_string("cud1");
  can.back_colour_erase = terminfo_flag("bce");
  const bool has_colours = !can.foreground.empty() && !can.background.empty();
  can.colours = has_colours ? std::max(0, terminfo_number("colors")) : 0;
  can.auto_margin = terminfo_flag("am");
  can.eats_newline = terminfo_flag("xenl");
  choose_glyphs(can);
  return can;
}

}  // namespace platform
