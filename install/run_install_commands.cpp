// Installation: for each path of the package, the command sections that the
// script holds for it, each command run with the directory's path between
// the command and its argument.
#include <string>

#include "install/install_log.h"
#include "install/installer_state.h"
#include "install/installer_steps.h"
#include "install/script_reader.h"
#include "install/slot_text.h"
#include "platform/machine/machine.h"
#include "winlib/window_manager.h"

namespace installer {

namespace {

// Runs the j collected commands of a section for path number n, on a cleared
// screen that is put back after. False when one failed or did not fit.
bool run_section(std::int16_t n, std::size_t j) {
  InstallerState& s = state();
  const std::string_view path = slot_text((*s.path_table)[static_cast<std::size_t>(n - 1)]);
  winlib::save_screen(1);
  log_command("cls", platform::run_command("cls"));
  bool ok = true;
  for (std::size_t k = 0; k < j && ok; ++k) {
    auto& command = *s.command_line;
    const bool fits = compose(command, {slot_text((*s.command_names)[k]), " ", path, " ",
                                        slot_text((*s.command_args)[k])});
    if (!fits) {
      log_refused(slot_text(command), "longer than 255 characters");
      ok = false;
      break;
    }
    const int result = platform::run_command(slot_text(command));
    log_command(slot_text(command), result);
    ok = result == 0;
  }
  winlib::restore_screen(1);
  return ok;
}

}  // namespace

std::int16_t run_install_commands() {
  InstallerState& s = state();
  open_working_window();
  std::int16_t result = 0;
  for (std::int16_t n = 1; n <= s.path_count && result == 0; ++n) {
    std::size_t j = 0;
    SectionReader commands;
    commands.keyword = "<<COMAND>>";
    commands.selects = [&](const ScriptFields& header) {
      return header.number(0) == s.package_choice && header.number(1) == n;
    };
    commands.take_header = [&](const ScriptFields&) {
      j = 0;
      return ScanStep::go_on;
    };
    commands.has_room = [&] { return j < command_slots; };
    commands.take_line = [&](std::string_view line) {
      const ScriptFields fields(line, FieldForm::body);
      fields.copy(0, (*s.command_names)[j]);
      fields.copy(1, (*s.command_args)[j]);  // empty when the line has none
      ++j;
      return ScanStep::go_on;
    };
    commands.end_section = [&] { return run_section(n, j) ? ScanStep::go_on : ScanStep::fail; };
    result = scan_script(commands);
  }
  winlib::close_window(4);
  return result;
}

}  // namespace installer
