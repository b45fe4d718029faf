// The package menu: the script's "<<MENU>>" lines, and the package number.
#include <algorithm>
#include <string_view>

#include "install/answers.h"
#include "install/installer_state.h"
#include "install/installer_steps.h"
#include "install/script_reader.h"
#include "install/slot_text.h"
#include "winlib/input_widgets.h"
#include "winlib/window_manager.h"

namespace installer {

namespace {

// An entry is printed from column 8 of the window, whose right frame stands
// in column 61: more than 53 characters would run onto the frame and wrap.
constexpr std::size_t entry_shown_max = 53;

}  // namespace

std::int16_t choose_package() {
  InstallerState& s = state();
  s.script_line->fill('\0');
  for (auto& slot : *s.menu_entries) slot.fill('\0');

  std::int16_t n = 0;
  SectionReader menu;
  menu.keyword = "<<MENU>>";
  menu.has_room = [&] { return n < static_cast<std::int16_t>(menu_slots); };
  menu.take_line = [&](std::string_view line) {
    // A line over 79 characters is cut to its slot.
    set_slot((*s.menu_entries)[static_cast<std::size_t>(n++)], line);
    return ScanStep::go_on;
  };
  if (scan_script(menu) != 0) return 1;

  winlib::close_window(4);
  winlib::open_window(3, 10, 5, 70, static_cast<std::int16_t>(n + 8), 2, 1, 14, 1, 1, 8, 0, 0, 0);
  const std::string_view mode = slot_text(*s.mode_name);
  winlib::print_at(static_cast<std::int16_t>((62 - 12 - static_cast<int>(mode.size())) / 2), 1,
                   " %s Package ", s.mode_name->data());
  for (std::int16_t k = 1; k <= n; ++k) {
    const std::string_view entry = slot_text((*s.menu_entries)[static_cast<std::size_t>(k - 1)]);
    winlib::print_at(3, static_cast<std::int16_t>(k + 1), "%d)", k);
    winlib::print_at(8, static_cast<std::int16_t>(k + 1), "%.*s",
                     static_cast<int>(std::min(entry.size(), entry_shown_max)), entry.data());
  }
  winlib::print_at(26, static_cast<std::int16_t>(n + 3), "Choice ?");
  winlib::show_cursor();
  if (const std::optional<std::string> answer = platform::answer_to(questions::package)) {
    const int chosen = std::stoi(*answer);
    if (chosen > n) {
      platform::refuse_answer("package=" + *answer + " is no entry of the package menu, which has " +
                              std::to_string(n));
    }
    s.package_choice = static_cast<std::int16_t>(chosen);
    winlib::print_at(36, static_cast<std::int16_t>(n + 3), "%d", chosen);
  } else {
    winlib::input_int(&s.package_choice, 2, 36, static_cast<std::int16_t>(n + 3));
  }
  winlib::hide_cursor();
  if (s.package_choice < 1 || s.package_choice > n) s.package_choice = 1;
  platform::record_answer(questions::package.name, std::to_string(s.package_choice));

  winlib::close_window(3);
  open_working_window();
  return 0;
}

}  // namespace installer
