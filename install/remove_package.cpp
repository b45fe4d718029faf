// Deinstallation: the files that the "<<DFILES>>" sections list for the
// chosen package are deleted, path by path and pass by pass, and then the
// package's directories are removed as far as they are empty.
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

// The path number of a deletion line: one above the highest path number.
constexpr std::int16_t deletion_number = 16;

std::string_view path_slot(std::int16_t number) {
  return slot_text((*state().path_table)[static_cast<std::size_t>(number - 1)]);
}

// Deletes the file named in command_line. False when it fails, also when
// the name did not fit (a cut name could be another file).
bool delete_file(bool fits) {
  const std::string_view name = slot_text(*state().command_line);
  if (!fits) {
    log_refused("DEL " + std::string(name), "longer than 255 characters");
    return false;
  }
  const int error = platform::dos().remove(name).error;
  log_command("DEL " + std::string(name), error);
  return error == 0;
}

// Whether an ordinary file matches command_line. Hidden and system files and
// directories do not count.
bool probe_finds(bool fits) {
  if (!fits) return false;  // a name past 255 characters names no file DOS can have
  const std::string_view name = slot_text(*state().command_line);
  const auto files = platform::dos().find_files(name, 0);
  const bool found = files && !files->empty();
  log_command("IF EXIST " + std::string(name), found ? 0 : 1);
  return found;
}

// Runs the passes of path number n, each found by a scan from the top.
bool clear_path(std::int16_t n) {
  InstallerState& s = state();
  std::int16_t pass = 0;
  bool keep = false;
  SectionReader files;
  files.keyword = "<<DFILES>>";
  files.selects = [&](const ScriptFields& header) {
    return header.number(0) == s.package_choice && header.number(1) == n &&
           header.number(2) == pass;
  };
  files.take_line = [&](std::string_view line) {
    auto& command = *s.command_line;
    if (pass == 0)
      return delete_file(compose(command, {path_slot(n), line})) ? ScanStep::go_on : ScanStep::fail;
    const ScriptFields fields(line, FieldForm::body);
    const std::int16_t k = fields.number(0);
    if (k == deletion_number) {
      if (keep) return ScanStep::go_on;
      return delete_file(compose(command, {path_slot(n), fields.text(1)})) ? ScanStep::go_on
                                                                           : ScanStep::fail;
    }
    // A probe of a path the package does not have finds nothing.
    if (k >= 1 && k <= s.path_count &&
        probe_finds(compose(command, {path_slot(k), fields.text(1)})))
      keep = true;
    return ScanStep::go_on;
  };
  files.end_section = [&] {
    keep = false;
    ++pass;
    return ScanStep::restart;
  };
  return scan_script(files) == 0;
}

void log_directory(const char* verb, std::string_view dir, int error) {
  log_command(verb + std::string(dir), error);
}

// Removes the directories that the paths dialog made, as far as they are
// empty; the results only go to the log.
void remove_directories() {
  InstallerState& s = state();
  platform::DosFiles& dos = platform::dos();
  if (s.path_count < 1) return;  // no directory was made
  const auto& dirs = *s.created_dirs;
  // The first directory is a full path, on the destination drive unless the
  // user moved it to another one in the paths dialog: its own drive is the
  // one whose directories the dialog made.
  const std::string_view first = slot_text(dirs[0]);
  const bool has_drive = platform::dos_names::has_drive_prefix(first);
  const std::string root = has_drive ? std::string(first.substr(0, 2)) + "\\" : destination_root();
  dos.select_drive(platform::dos_names::drive_of_letter(root[0]));
  std::string was = dos.current_directory(0).value;
  const int entered = dos.change_directory(first).error;
  log_command_in(was, "CD " + std::string(first), entered);
  // The later names are relative to the first directory: with the change
  // into it failed they would act on whatever directory is current.
  if (entered == 0) {
    for (std::int16_t m = 1; m < s.path_count; ++m) {
      const std::string_view name = slot_text(dirs[static_cast<std::size_t>(m)]);
      log_directory("RD ", name, dos.remove_directory(name).error);
    }
  }
  was = dos.current_directory(0).value;
  log_command_in(was, "CD " + root, dos.change_directory(root).error);
  log_directory("RD ", first, dos.remove_directory(first).error);
  return_to_start();
}

}  // namespace

std::int16_t remove_package() {
  InstallerState& s = state();
  open_working_window();
  bool ok = true;
  for (std::int16_t n = 1; n <= s.path_count && ok; ++n) ok = clear_path(n);
  winlib::remove_window(4);
  if (!ok) return 1;
  remove_directories();
  return 0;
}

}  // namespace installer
