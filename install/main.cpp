// install: installs or removes a software package as its script install.sys
// on the distribution disk describes it.
#include "install/install_program.h"
#include "platform/machine.h"

int main(int, char** argv) {
  platform::start_machine(platform::Settings::from_environment(), argv[0]);
  platform::end_program(installer::run_install_program());
}
