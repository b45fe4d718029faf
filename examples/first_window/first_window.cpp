// A first program on the window library: a framed window with a shadow, a
// line of text, a yes/no question, and a clean end. Build it with
//   c++ first_window.cpp $(pkg-config --cflags --libs winlib) -o first_window
// and run it in a terminal of at least 80 x 24.
#include "winlib/input_widgets.h"
#include "winlib/window_manager.h"

int main() {
  // init_window starts the machine from the environment (the terminal, the
  // drives, the keys; see dosinstall(7)), then the window system with its
  // swap files: here 4 window slots, 3 text pages and 3 screen slots, in
  // the current directory (an empty drive), and printer 1.
  char swap_drive[2] = "";
  winlib::init_window(3, 3, 2, swap_drive, 1);

  // The backdrop over the whole screen (no slot), yellow on blue.
  winlib::draw_window(1, 1, 80, 25, 1, 0, 14, 1, 1, 0, 0, 0, 0);
  // Window 1: double frame, white on blue, a dark grey shadow.
  winlib::open_window(1, 20, 8, 60, 13, 2, 1, 15, 1, 1, 8, 0, 0, 0);
  winlib::print_at(3, 2, "Hello from %s", "a first window");
  winlib::print_at(3, 4, "Quit ?");
  winlib::show_cursor();
  while (winlib::ask_yes_no(10, 4, "Y") == 0) {
    winlib::print_at(3, 3, "Then once more.");
  }
  winlib::close_window(1);
  // Deletes the swap files; the terminal is given back at the end.
  winlib::end_window();
  return 0;
}
