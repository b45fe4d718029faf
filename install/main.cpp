// install: installs or removes a software package as its script install.sys
// on the distribution disk describes it.
#include "install/install_log.h"
#include "install/install_program.h"
#include "platform/machine/machine.h"

int main(int argc, char** argv) {
  if (program_usage::answer(argc, argv, "install", program_usage::install_usage, true,
                            program_usage::install_settings)) {
    return 0;
  }
  platform::start_machine(platform::Settings::from_environment(), argv[0]);
  installer::read_install_log_setting();
  platform::end_program(installer::run_install_program());
}
