// A program of the tests: views one text file (a DOS path, argument 1) in a
// full-screen window, in wrap mode, and ends with the viewer's result.
#include <cstdio>

#include "platform/machine/machine.h"
#include "winlib/files_and_devices.h"
#include "winlib/window_manager.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: view_text_program FILE\n", stderr);
    return 2;
  }
  platform::start_machine(platform::Settings::from_environment(), argv[0]);
  char swap_drive[4] = "";
  winlib::init_window(1, 1, 1, swap_drive, 1);
  winlib::open_window(1, 1, 1, 80, 25, 2, 0, 14, 1, 1, 0, 0, 0, 0);
  winlib::hide_cursor();
  const int status = winlib::view_text_file(argv[1], 1);
  winlib::close_window(1);
  winlib::show_cursor();
  winlib::end_window();
  platform::end_program(status);
}
