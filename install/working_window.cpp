// What the dialogue's steps share: the "WORKING!" window, the destination
// drive's root, the way back to the start drive and directory.
#include "install/installer_state.h"
#include "install/installer_steps.h"
#include "install/slot_text.h"
#include "platform/machine/machine.h"
#include "winlib/window_manager.h"

namespace installer {

void open_working_window() {
  winlib::open_window(4, 34, 10, 43, 12, 1, 1, 14, 4, 1, 8, 0, 0, 0);
  winlib::print_at(2, 2, "WORKING!");
}

std::string destination_root() {
  const std::string_view drive = slot_text(state().dest_drive);
  std::string root(drive);
  root += drive.find(':') == std::string_view::npos ? ":\\" : "\\";
  return root;
}

void return_to_start() {
  InstallerState& s = state();
  platform::DosFiles& dos = platform::dos();
  dos.select_drive(s.start_drive);
  (void)dos.change_directory(slot_text(s.start_directory));
}

}  // namespace installer
