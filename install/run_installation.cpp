// The installation dialogue from the mode menu to the result windows.
#include <algorithm>
#include <string>
#include <string_view>

#include "install/answers.h"
#include "install/install_program.h"
#include "install/installer_state.h"
#include "install/installer_steps.h"
#include "install/slot_text.h"
#include "platform/machine/machine.h"
#include "winlib/input_widgets.h"
#include "winlib/window_manager.h"

namespace installer {

namespace {

// A message window of one row, 10-70 wide, yellow on red.
void open_error_window(std::int16_t number) {
  winlib::open_window(number, 10, 10, 70, 12, 1, 1, 14, 4, 1, 8, 0, 0, 0);
}

void wait_for_key() { acknowledge(); }

// Text printed from column 3 of an error window ends in column 60, inside
// its right frame: a longer command line is shown cut.
constexpr std::size_t message_room = 58;

std::int16_t report_failure() {
  InstallerState& s = state();
  s.outcome = Outcome::not_completed;
  open_error_window(2);
  winlib::print_at(3, 2, "%s error, %s not complete!", s.mode_name->data(), s.mode_name->data());
  wait_for_key();
  winlib::close_window(2);
  return 1;
}

void report_failed_call() {
  const std::string_view prefix = "Error in child call file ";
  std::string_view command = slot_text(*state().command_line);
  command = command.substr(0, std::min(command.size(), message_room - prefix.size() - 1));
  open_error_window(3);
  winlib::print_at(3, 2, "Error in child call file %.*s!", static_cast<int>(command.size()),
                   command.data());
  wait_for_key();
  winlib::close_window(3);
}

}  // namespace

std::int16_t run_installation() {
  InstallerState& s = state();
  std::int16_t mode = 1;
  winlib::open_window(1, 20, 5, 48, 13, 2, 1, 14, 1, 1, 8, 0, 0, 0);
  winlib::print_at(5, 3, "1) Install");
  winlib::print_at(5, 4, "2) Deinstall");
  winlib::print_at(5, 5, "Default is install");
  winlib::print_at(5, 7, "Choice ?");
  winlib::show_cursor();
  if (const std::optional<std::string> answer = platform::answer_to(questions::mode)) {
    mode = *answer == "deinstall" ? 2 : 1;
    winlib::print_at(14, 7, "%d", mode);
  } else {
    winlib::input_int(&mode, 1, 14, 7);
  }
  winlib::hide_cursor();
  winlib::close_window(1);

  // The files of the number as typed, before it is settled.
  if (show_info_files(mode) != 0) {
    open_error_window(0);
    winlib::print_at(3, 2, "Read error in info file");
    wait_for_key();
    winlib::close_window(0);
  }
  if (mode == 2) {
    set_slot(*s.mode_name, "Deinstallation");
  } else {
    set_slot(*s.mode_name, "Installation");
    mode = 1;
  }
  platform::record_answer(questions::mode.name, mode == 2 ? "deinstall" : "install");

  open_working_window();
  // Each is called even after an earlier one failed.
  const std::int16_t chosen = choose_package();
  const std::int16_t loaded = load_paths();
  const std::int16_t edited = edit_paths();
  if (chosen != 0 || loaded != 0 || edited != 0) return report_failure();
  winlib::close_window(4);

  const std::int16_t done = mode == 1 ? run_install_commands() : remove_package();
  if (done != 0) return report_failure();

  winlib::open_window(2, 25, 10, 55, 14, 2, 1, 15, 1, 1, 8, 0, 0, 0);
  winlib::print_at(3, 3, "%s is complete.", s.mode_name->data());
  winlib::print_at((31 - 13) / 2, 5, " HIT ANY KEY ");
  wait_for_key();
  s.outcome = Outcome::completed;
  if (run_child_calls(mode) != 0) {
    s.outcome = Outcome::follow_up_failed;
    report_failed_call();
  }
  winlib::close_window(2);
  return_to_start();
  return 1;
}

}  // namespace installer
