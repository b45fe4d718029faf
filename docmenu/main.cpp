// docmenu: starts the documentation reader from a one-screen menu.
#include <string>

#include "docmenu/launcher.h"
#include "platform/machine/machine.h"

int main(int argc, char** argv) {
  if (program_usage::answer(argc, argv, "docmenu", program_usage::docmenu_usage)) return 0;
  if (argc > 1) {
    program_usage::refuse("docmenu", program_usage::docmenu_usage, argv[1]);
    return program_usage::usage_status;
  }
  platform::start_machine(platform::Settings::from_environment(), argv[0]);
  const std::string program = platform::program_dos_path(argv[0]);
  platform::end_program(launcher::run_docmenu(program.c_str()));
}
