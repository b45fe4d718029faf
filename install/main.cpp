// install: installs or removes a software package as its script install.sys
// on the distribution disk describes it.
#include <cstring>
#include <string>
#include <string_view>

#include "install/answers.h"
#include "install/install_log.h"
#include "install/install_program.h"
#include "platform/machine/machine.h"

int main(int argc, char** argv) {
  if (program_usage::answer(argc, argv, "install", program_usage::install_usage, true,
                            program_usage::install_settings)) {
    return 0;
  }
  platform::Settings settings = platform::Settings::from_environment();
  int next = 1;
  if (next < argc && std::strcmp(argv[next], "--record") == 0 && next + 1 < argc &&
      argv[next + 1][0] != '\0') {
    settings.record = argv[next + 1];
    next += 2;
  } else if (next < argc && std::string_view(argv[next]).starts_with("--record=") &&
             argv[next][9] != '\0') {
    settings.record = argv[next] + 9;
    next += 1;
  }
  if (next < argc) {
    program_usage::refuse("install", program_usage::install_usage, argv[next]);
    return installer::exit_status::usage;
  }
  platform::start_machine(settings, argv[0]);
  // An answer that fits no question would be a mistake found only when the
  // run stops or, worse, goes another way: it is refused before anything runs.
  if (const auto accepted = platform::accept_answers(installer::questions::all()); !accepted) {
    platform::end_program(installer::exit_status::not_completed, "install: " + accepted.error);
  }
  installer::read_install_log_setting();
  platform::end_program(installer::run_install_program());
}
