#include <new>

#include "install/install_program.h"
#include "install/installer_state.h"

namespace installer {

namespace {

template <typename T>
bool allocate(std::unique_ptr<T>& slot) {
  slot.reset(new (std::nothrow) T{});
  return slot != nullptr;
}

}  // namespace

bool allocate_tables() {
  InstallerState& s = state();
  const bool ok = allocate(s.menu_entries) && allocate(s.script_line) &&
                  allocate(s.mode_name) && allocate(s.path_table) && allocate(s.path_labels) &&
                  allocate(s.command_line) && allocate(s.command_names) &&
                  allocate(s.command_args) && allocate(s.created_dirs);
  if (!ok) release_tables();
  return ok;
}

void release_tables() {
  InstallerState& s = state();
  s.menu_entries.reset();
  s.script_line.reset();
  s.mode_name.reset();
  s.path_table.reset();
  s.path_labels.reset();
  s.command_line.reset();
  s.command_names.reset();
  s.command_args.reset();
  s.created_dirs.reset();
}

}  // namespace installer
