// An application of its own built against the installed window library: a
// framed window with a line of text, one key, and a clean end.
#include "platform/machine/machine.h"
#include "winlib/window_manager.h"

int main(int, char** argv) {
  platform::start_machine(platform::Settings::from_environment(), argv[0]);
  char swap_drive[] = "";  // the swap files in the current directory
  winlib::init_window(3, 3, 2, swap_drive, 1);
  winlib::draw_window(1, 1, 80, 25, 1, 0, 14, 1, 1, 0, 0, 0, 0);
  winlib::open_window(1, 20, 8, 60, 12, 2, 1, 15, 1, 1, 8, 0, 0, 0);
  winlib::print_at(3, 2, "Hello from %s", "an application");
  platform::keyboard().read_key();
  winlib::close_window(1);
  winlib::end_window();
  platform::end_program(0);
}
