// The path list: the chosen package's "<<PATH>>" lines into path_table.
#include <string>

#include "install/installer_state.h"
#include "install/installer_steps.h"
#include "install/script_reader.h"
#include "install/slot_text.h"

namespace installer {

std::int16_t load_paths() {
  InstallerState& s = state();
  s.script_line->fill('\0');
  for (auto& slot : *s.path_table) slot.fill('\0');

  std::int16_t count = 0;
  const std::string root = destination_root();
  SectionReader paths;
  paths.keyword = "<<PATH>>";
  paths.selects = [&](const ScriptFields& header) { return header.number(0) == s.package_choice; };
  paths.has_room = [&] { return count < static_cast<std::int16_t>(path_slots); };
  paths.take_line = [&](std::string_view line) {
    auto& slot = (*s.path_table)[static_cast<std::size_t>(count)];
    // The first path goes on the destination drive. A path that does not
    // fit its slot is refused: a cut one would name another directory.
    const bool fits = count == 0 ? compose(slot, {root, line}) : compose(slot, {line});
    if (!fits) {
      slot.fill('\0');
      return ScanStep::fail;
    }
    ++count;
    return ScanStep::go_on;
  };
  const std::int16_t result = scan_script(paths);
  s.path_count = count;
  return result;
}

}  // namespace installer
