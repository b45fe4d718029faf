#include "docmenu/launcher.h"

#include <array>
#include <cstdint>
#include <string>

#include "platform/machine/machine.h"
#include "winlib/input_widgets.h"
#include "winlib/window_manager.h"

namespace launcher {

namespace {

void start_window_system() {
  // An empty swap drive puts the swap files in the current directory, which
  // is the program's own.
  std::array<char, 2> swap_drive{};
  winlib::init_window(3, 3, 2, swap_drive.data(), 1);
}

void draw_menu_screen() {
  winlib::draw_window(1, 1, 80, 25, 1, 0, 14, 1, 0, 0, 0, 0, 0);
  winlib::show_screen_file(0, "tindera.scr");  // without the file the background stays plain
  winlib::open_window(1, 25, 5, 55, 10, 2, 1, 15, 1, 1, 8, 0, 0, 0);
}

}  // namespace

int run_docmenu(const char* program_path) {
  platform::DosFiles& dos = platform::dos();
  std::int16_t choice = 1;
  const int start_drive = dos.current_drive();
  const std::string start_directory =
      dos.current_directory(0).value_or(std::string()).substr(0, 250);

  const std::string program = program_path;
  if (!program.empty()) dos.select_drive(program[0] - 'A');
  const std::size_t last_backslash = program.rfind('\\');
  if (last_backslash != std::string::npos) {
    // "A:\DOCMENU" lies in the root: its directory is "A:\", not "A:".
    const std::size_t keep =
        (last_backslash == 2 && platform::dos_names::has_drive_prefix(program)) ? 3 : last_backslash;
    (void)dos.change_directory(program.substr(0, keep));
  }

  bool reader_failed = false;
  start_window_system();
  draw_menu_screen();
  for (;;) {
    winlib::print_at(3, 2, "1) Read/Print Docs.");
    winlib::print_at(3, 3, "2) Exit.");
    winlib::show_cursor();
    winlib::print_at(10, 5, "Choice ?");
    winlib::input_int(&choice, 1, 20, 5);
    if (choice == 1) {
      winlib::close_window(1);
      winlib::end_window();
      if (platform::run_command("tindera.exe") != 0) reader_failed = true;
      start_window_system();
      draw_menu_screen();
    } else if (choice == 2) {
      winlib::close_window(1);
      winlib::end_window();
      break;
    }
  }

  dos.select_drive(start_drive);
  if (!dos.change_directory(start_directory)) return exit_status::not_returned;
  return reader_failed ? exit_status::reader_failed : exit_status::done;
}

}  // namespace launcher
