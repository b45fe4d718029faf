#include "tests/fuzz/support/working_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/machine/machine.h"

namespace fuzz_support {

std::string working_folder() {
  std::string here(4096, '\0');
  if (getcwd(here.data(), here.size()) == nullptr) std::abort();
  here.resize(std::char_traits<char>::length(here.c_str()));
  return here;
}

void install_machine_on_working_folder() {
  platform::MachineSetup setup;
  setup.dos.map_drive(0, working_folder());
  setup.dos.select_drive(0);
  platform::install_machine(std::make_unique<platform::Machine>(std::move(setup)));
}

}  // namespace fuzz_support
