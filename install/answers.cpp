#include "install/answers.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "install/installer_state.h"

namespace installer {

namespace {

bool one_of(std::string_view value, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), value) != words.end();
}

bool drive_letter(std::string_view v) {
  return v.size() == 1 && ((v[0] >= 'A' && v[0] <= 'Z') || (v[0] >= 'a' && v[0] <= 'z'));
}
bool mode_word(std::string_view v) { return one_of(v, {"install", "deinstall"}); }
bool info_word(std::string_view v) { return v == "skip"; }
bool package_number(std::string_view v) {
  if (v.empty() || v.size() > 2 || v[0] == '0') return false;
  if (!std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  const int n = v.size() == 1 ? v[0] - '0' : (v[0] - '0') * 10 + (v[1] - '0');
  return n <= static_cast<int>(menu_slots);
}
// A path keeps room in its slot for the final backslash and the terminator.
bool path_text(std::string_view v) {
  return !v.empty() && v.size() <= path_slot_size - 2 &&
         std::none_of(v.begin(), v.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}
bool yes_no(std::string_view v) { return one_of(v, {"yes", "no"}); }

}  // namespace

namespace questions {

const platform::Question drive{"drive", "the destination drive prompt", "a drive letter",
                               drive_letter};
const platform::Question mode{"mode", "the mode menu", "install or deinstall", mode_word};
const platform::Question info{"info", "the information files of the mode", "skip", info_word};
const platform::Question package{"package", "the package menu",
                                 "the number of a menu entry", package_number};
const platform::Question path{"path#", "the paths dialog",
                              "a directory (path1 the first row, path2 the next, ...)",
                              path_text, static_cast<int>(path_slots)};
const platform::Question confirm{"confirm", "the question \"paths OK ?\"", "yes or no", yes_no};

std::span<const platform::Question> all() {
  static const std::array<platform::Question, 6> every{drive, mode, info, package, path, confirm};
  return every;
}

}  // namespace questions

void acknowledge() {
  if (platform::answering()) {
    platform::console().flush();
    platform::check_signals();
    return;
  }
  platform::keyboard().read_key();
}

}  // namespace installer
