// The information files of the chosen mode, each paged in a full-screen
// window with the viewer before the work starts.
#include <algorithm>
#include <array>
#include <string_view>

#include "install/answers.h"
#include "install/installer_state.h"
#include "install/installer_steps.h"
#include "install/script_reader.h"
#include "install/slot_text.h"
#include "winlib/files_and_devices.h"
#include "winlib/window_manager.h"

namespace installer {

namespace {

// The frame line holds 78 characters between its corners: the title and a
// blank on each side.
constexpr std::size_t title_shown_max = 76;

}  // namespace

std::int16_t show_info_files(std::int16_t mode) {
  SectionReader info;
  info.keyword = "<<INFOFILE>>";
  info.selects = [&](const ScriptFields& header) { return header.number(0) == mode; };
  info.take_header = [&](const ScriptFields& header) {
    std::array<char, script_line_size> title{};
    std::array<char, script_line_size> file{};
    header.copy(1, title);
    header.copy(2, file);
    const std::string_view shown =
        slot_text(title).substr(0, std::min(slot_text(title).size(), title_shown_max));
    winlib::open_window(4, 1, 1, 80, 25, 1, 0, 14, 1, 0, 0, 0, 0, 0);
    winlib::print_at(winlib::view_keys_column, 25, "%s", winlib::view_keys_hint);
    winlib::print_at(static_cast<std::int16_t>((80 - static_cast<int>(shown.size())) / 2), 1,
                     " %.*s ", static_cast<int>(shown.size()), shown.data());
    // An unattended run reads nothing: the answer says to pass them by.
    std::int16_t viewed = 0;
    if (!platform::answer_to(questions::info)) {
      viewed = winlib::view_text_file(file.data(), 1);
      platform::record_answer(questions::info.name, "skip");
    }
    winlib::close_window(4);
    return viewed == 0 ? ScanStep::go_on : ScanStep::fail;
  };
  return scan_script(info);
}

}  // namespace installer
