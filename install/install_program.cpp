#include "install/install_program.h"

#include <algorithm>
#include <cstring>

#include "install/answers.h"
#include "install/install_log.h"
#include "install/installer_state.h"
#include "platform/machine/machine.h"
#include "winlib/window_manager.h"

namespace installer {

namespace {

void say(const char* text) { platform::console().write_text(text); }

// Reads the destination drive letter into dest_drive, upper-cased. A
// character that is no drive letter (a digit, punctuation, a byte above the
// letters) or the end of the input is refused here, so that no step goes on
// with a negative drive number.
bool read_destination_drive(InstallerState& s) {
  say("Enter Destination drive: ");
  s.dest_drive.fill('\0');
  if (const std::optional<std::string> answer = platform::answer_to(questions::drive)) {
    // Shown as if typed, with the line's end.
    s.dest_drive[0] = (*answer)[0];
    say((*answer + "\r\n").c_str());
    platform::console().flush();
  } else if (platform::scan_one_char(s.dest_drive.data()) != 1) {
    return false;
  }
  // Upper case as DOS has it, a-z only: the host's locale has no say.
  char& letter = s.dest_drive[0];
  letter = platform::dos_names::upper_char(letter);
  if (letter < 'A' || letter > 'Z') return false;
  platform::record_answer(questions::drive.name, std::string_view(&letter, 1));
  return true;
}

// The title is the script's first line, cut at its carriage return, and cut
// further to what fits inside the frame when there is none within the block.
// A script written with LF line ends has its title end at the LF, so that the
// lines after it never show as part of the title.
void cut_title(Line& line) {
  const auto end =
      std::find_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; });
  if (end != line.end()) *end = '\0';
  line[std::min<std::size_t>(title_width_max, line.size() - 1)] = '\0';
}

}  // namespace

int run_install_program() {
  InstallerState& s = state();
  platform::DosFiles& dos = platform::dos();
  // An audited run that cannot keep its log must not start: nothing it did
  // would be on record.
  if (std::string why; !check_install_log(why)) {
    say(why.c_str());
    return 1;
  }

  s.start_drive = static_cast<std::int16_t>(dos.current_drive());
  const std::string start_dir = dos.current_directory(0).value_or(std::string());
  s.start_directory.fill('\0');
  std::memcpy(s.start_directory.data(), start_dir.data(),
              std::min(start_dir.size(), s.start_directory.size() - 1));

  platform::run_command("cls");
  const bool letter = read_destination_drive(s);
  winlib::hide_cursor();
  s.dest_drive_number = static_cast<std::int16_t>(s.dest_drive[0] - 'A');
  const int drives = dos.select_drive(s.start_drive);
  if (!letter || s.dest_drive_number >= drives) {
    say("\r\nIvalid drive !");
    return 1;
  }

  if (!allocate_tables()) {
    say("Not enough memory!");
    return 1;
  }
  winlib::init_window(6, 2, 2, s.dest_drive.data(), 1);

  const std::int16_t status =
      winlib::read_file_block(s.script_line->data(), "install.sys", 256, 0);
  if (status > 0) {
    say("Install.sys file not found!");
    release_tables();
    winlib::end_window();
    return 1;
  }
  cut_title(*s.script_line);
  show_title_screen(s.script_line->data());

  s.outcome = Outcome::not_completed;
  while (run_installation() == 0) {
  }

  winlib::show_cursor();
  winlib::end_window();
  release_tables();
  // The final clear screen is no part of the work: its result says nothing
  // a caller could use.
  platform::run_command("cls");
  switch (s.outcome) {
    case Outcome::completed:
      return exit_status::completed;
    case Outcome::follow_up_failed:
      return exit_status::follow_up_failed;
    case Outcome::not_completed:
      break;
  }
  return exit_status::not_completed;
}

}  // namespace installer
