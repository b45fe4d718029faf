#include "install/answers.h"
#include "install/install_program.h"
#include "platform/machine/machine.h"
#include "winlib/window_manager.h"

namespace installer {

void show_title_screen(const char* title) {
  // The full-screen backdrop has no window slot: it stays under every window.
  winlib::draw_window(1, 1, 80, 25, 1, 0, 14, 1, 1, 0, 0, 0, 0);
  winlib::show_screen_file(0, "install.scr");  // without the picture the window stays plain
  const int length = static_cast<int>(std::char_traits<char>::length(title));
  winlib::print_at(static_cast<std::int16_t>((80 - length) / 2), 19, "%s", title);
  winlib::print_at(35, 25, " HIT ANY KEY");
  acknowledge();
  winlib::draw_horizontal_line(196, 196, 196, 2, 79, 25);
}

}  // namespace installer
