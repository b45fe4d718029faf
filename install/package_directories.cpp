// The package's directories, made on the disk once the user has confirmed
// the paths: the first directory, and the later ones as its subdirectories.
#include <string>

#include "install/install_log.h"
#include "install/installer_state.h"
#include "install/installer_steps.h"
#include "install/path_rules.h"
#include "install/slot_text.h"
#include "platform/machine/machine.h"

namespace installer {

namespace {

// Makes a directory that a change into it did not find.
bool make_directory(std::string_view name) {
  const int error = platform::dos().make_directory(name).error;
  log_command("MD " + std::string(name), error);
  return error == 0;
}

}  // namespace

std::int16_t make_package_directories() {
  InstallerState& s = state();
  platform::DosFiles& dos = platform::dos();
  auto& paths = *s.path_table;
  const auto count = static_cast<std::size_t>(s.path_count);
  if (count == 0) return 0;  // a package without paths has nothing to make
  // Every way out goes back to the start drive and directory.
  const BackToStart back_to_start;

  // The first path as a full DOS path. It is on the destination drive unless
  // the user wrote another drive into it: the directories are then made on
  // that drive, and the commands and the deinstallation get the same full
  // paths. A path without a drive is taken on the destination drive.
  dos.select_drive(s.dest_drive_number);
  // Each path loses its final backslash in its slot: the directories are
  // made by these names, and a failure leaves them so.
  for (std::size_t k = 0; k < count; ++k) {
    upper_case(paths[k]);
    set_slot(paths[k], without_final_backslash(slot_text(paths[k])));
  }
  for (std::size_t k = 0; k < count; ++k) {
    if (refused_dos_char(slot_text(paths[k]), k == 0) != std::string_view::npos) {
      log_refused("MD " + std::string(slot_text(paths[k])), "not a DOS name");
      return 1;
    }
  }
  const auto first = dos.full_path(slot_text(paths[0]));
  if (!first || first->size() <= 3) {  // malformed, or a root: no directory to make
    return 1;
  }

  // Every full path, first directory + "\" + name + "\", must fit its slot:
  // check them all before anything is made. The first one too: a relative
  // first path grows by the drive's current directory.
  if (first->size() + 1 > path_slot_size - 1) {
    log_refused("MD " + *first, "longer than 255 characters");
    return 1;
  }
  std::array<std::string, path_slots> names{};
  for (std::size_t k = 1; k < count; ++k) {
    names[k] = std::string(slot_text(paths[k]));
    if (first->size() + names[k].size() + 2 > path_slot_size - 1) {
      log_refused("MD " + *first + "\\" + names[k], "longer than 255 characters");
      return 1;
    }
  }

  dos.select_drive(platform::dos_names::drive_of_letter((*first)[0]));
  // The later paths are subdirectories of the first: when it cannot be made
  // or entered, they would land in whatever directory is current, and none
  // of them is made.
  bool failed = false;
  if (!dos.change_directory(*first)) {
    failed = !make_directory(*first) || !dos.change_directory(*first);
  }
  if (!failed) {
    for (std::size_t k = 1; k < count; ++k) {
      if (dos.change_directory(names[k])) {
        (void)dos.change_directory(*first);
      } else if (!make_directory(names[k])) {
        failed = true;  // the others are still made; the step has failed
      }
    }
  }
  if (failed) {
    return 1;
  }

  auto& made = *s.created_dirs;
  set_slot(made[0], *first);
  for (std::size_t k = 1; k < count; ++k) {
    set_slot(made[k], names[k]);
    compose(paths[k], {*first, "\\", names[k], "\\"});
  }
  compose(paths[0], {*first, "\\"});
  return 0;
}

}  // namespace installer
