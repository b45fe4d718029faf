// tindera.exe: the documentation reader that docmenu starts in its folder.
#include "reader/document_reader.h"
#include "platform/machine/machine.h"
#include "winlib/window_manager.h"

namespace {

constexpr const char* usage =
    "Usage: tindera.exe\n"
    "Lists the documents of the current directory (the documentation folder\n"
    "of a disk): Up and Down or a number choose one, Enter shows it in the\n"
    "text viewer (PgUp, PgDn, Home, End, Esc), P prints it, Esc ends the reader.\n"
    "docmenu starts it. The printer is the setting WINLIB_PRINTER.\n";

}  // namespace

int main(int argc, char** argv) {
  if (program_usage::answer(argc, argv, "tindera.exe", usage)) return 0;
  platform::start_machine(platform::Settings::from_environment(), argv[0]);
  char swap_drive[] = "";  // the swap files in the current directory
  winlib::init_window(3, 3, 2, swap_drive, 1);
  const int status = reader::run_reader();
  winlib::end_window();
  platform::end_program(status);
}
