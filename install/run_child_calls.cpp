// The follow-up calls ("<<CHILD>>") after a successful installation or
// deinstallation, run through the command interpreter on the current screen.
#include "install/install_log.h"
#include "install/installer_state.h"
#include "install/installer_steps.h"
#include "install/script_reader.h"
#include "install/slot_text.h"
#include "platform/machine/machine.h"
#include "winlib/window_manager.h"

namespace installer {

std::int16_t run_child_calls(std::int16_t mode) {
  InstallerState& s = state();
  open_working_window();
  // The driver names command_line in its error window: after a failed read
  // it must not name a file that an earlier step deleted.
  s.command_line->fill('\0');

  SectionReader calls;
  calls.keyword = "<<CHILD>>";
  calls.selects = [&](const ScriptFields& header) {
    return header.number(1) == mode && header.number(0) == s.package_choice;
  };
  calls.take_line = [&](std::string_view line) {
    const ScriptFields fields(line, FieldForm::body);
    auto& command = *s.command_line;
    if (fields.count() < 2) {
      compose(command, {fields.text(0)});
    } else {
      // A path number outside the package's paths names no directory: the
      // call fails as one that returned non-zero, and is shown, not run.
      const std::int16_t k = fields.number(1);
      if (k < 1 || k > s.path_count) {
        compose(command, {fields.text(0)});
        log_refused(slot_text(command), "no path " + std::string(fields.text(1)));
        return ScanStep::fail;
      }
      const auto& path = (*s.path_table)[static_cast<std::size_t>(k - 1)];
      if (!compose(command, {fields.text(0), " ", slot_text(path)})) {
        log_refused(slot_text(command), "longer than 255 characters");
        return ScanStep::fail;
      }
    }
    const int result = platform::run_command(slot_text(command));
    log_command(slot_text(command), result);
    return result == 0 ? ScanStep::go_on : ScanStep::fail;
  };
  const std::int16_t result = scan_script(calls);
  winlib::close_window(4);
  return result;
}

}  // namespace installer
