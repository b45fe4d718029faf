#include <memory>

#include "platform/console/console.h"
#include "platform/emulator/dos_machine.h"
#include "platform/emulator/emulator.h"
#include "platform/emulator/unicorn_calls.h"

namespace platform {

bool is_dos_program(std::string_view head) {
  const bool elf = head.size() >= 4 && head.substr(0, 4) == "\x7F" "ELF";
  const bool script = head.size() >= 2 && head.substr(0, 2) == "#!";
  return !elf && !script;
}

DosProgramEnd run_dos_program(DosProgramServices& services, const DosProgramStart& start) {
  const auto calls = emulator::unicorn();
  if (!calls) {
    services.console.write_text(calls.error);
    services.console.write_text("\r\n");
    if (services.note) services.note(calls.error);
    return {stopped_program_code, false};
  }
  auto machine = std::make_unique<emulator::DosMachine>(services, **calls);
  return machine->run(start);
}

}  // namespace platform
