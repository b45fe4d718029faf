// The paths dialog: the package's directories beside their labels, each
// edited with the line editor, a confirmation, then the directories made.
#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <string_view>

#include "install/answers.h"
#include "install/installer_state.h"
#include "install/installer_steps.h"
#include "install/script_reader.h"
#include "install/slot_text.h"
#include "platform/console/console.h"
#include "winlib/input_widgets.h"
#include "winlib/window_manager.h"

namespace installer {

namespace {

constexpr std::uint16_t no_work_buffer = 1;

// Every field ends in column 55 of the window: a field starting at column
// x + 6 is 50 - x cells wide.
constexpr int field_end = 50;
// A longer label is shown cut to this, so that the first path's field keeps
// at least one cell and no row runs onto the frame; the slot keeps the whole
// line.
constexpr std::size_t label_shown_max = 49;
// Text printed on a row ends in column 60, inside the right frame.
constexpr int last_column = 60;

using Mask = std::array<char, 256>;

// Prints text at (x, y) cut to what fits before the right frame.
void print_within(int x, int y, std::string_view text) {
  const int room = last_column - x + 1;
  if (room <= 0) return;
  const int n = std::min(static_cast<int>(text.size()), room);
  winlib::print_at(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), "%.*s", n,
                   text.data());
}

// The labels of the chosen package into path_labels; their count, or -1
// when a read failed.
int load_labels() {
  InstallerState& s = state();
  int count = 0;
  SectionReader labels;
  labels.keyword = "<<LABLE>>";
  labels.selects = [&](const ScriptFields& header) { return header.number(0) == s.package_choice; };
  labels.has_room = [&] { return count < static_cast<int>(label_slots); };
  labels.take_line = [&](std::string_view line) {
    set_slot((*s.path_labels)[static_cast<std::size_t>(count++)], line);
    return ScanStep::go_on;
  };
  return scan_script(labels) == 0 ? count : -1;
}

// The paths as an answer file gives them, each in its row's slot; the
// dialogue then shows them and asks as usual.
void take_answered_paths(PathTable& paths, int path_count) {
  for (int k = 0; k < path_count; ++k) {
    const std::string name = "path" + std::to_string(k + 1);
    if (const std::optional<std::string> answer = platform::answer_to(questions::path, name))
      set_slot(paths[static_cast<std::size_t>(k)], *answer);
  }
}

void record_paths(const PathTable& paths, int path_count, bool confirmed) {
  for (int k = 0; k < path_count; ++k) {
    platform::record_answer("path" + std::to_string(k + 1),
                            slot_text(paths[static_cast<std::size_t>(k)]));
  }
  platform::record_answer(questions::confirm.name, confirmed ? "yes" : "no");
}

}  // namespace

std::int16_t edit_paths() {
  InstallerState& s = state();
  std::unique_ptr<Mask> mask(new (std::nothrow) Mask{});
  std::unique_ptr<PathTable> backup(new (std::nothrow) PathTable{});
  if (!mask || !backup) return 1;
  s.script_line->fill('\0');
  for (auto& slot : *s.path_labels) slot.fill('\0');
  const int label_count = load_labels();
  if (label_count < 0) return 1;

  auto& paths = *s.path_table;
  const int path_count = s.path_count;
  const std::string_view mode = slot_text(*s.mode_name);
  const int mode_length = static_cast<int>(mode.size());
  winlib::close_window(4);
  *backup = paths;
  // Sized for the labels as the script gives them, and for the paths when
  // there are fewer labels, so that every row and the question are inside.
  const int rows = std::max(label_count, path_count);
  winlib::open_window(3, 10, 5, 70, static_cast<std::int16_t>(rows + 8), 2, 1, 14, 1, 1, 8, 0, 0,
                      0);
  winlib::print_at(static_cast<std::int16_t>((62 - 10 - mode_length) / 2), 1, " %s Paths ",
                   s.mode_name->data());

  const bool answered = platform::answering();
  if (answered) take_answered_paths(paths, path_count);
  int w = 0;
  // Answered paths are not edited: the rows are drawn, then the question.
  int r = answered ? path_count : 0;
  bool going_up = false;
  bool drawn = false;
  for (;;) {
    // Every later row shows the first path again: when an edit has made it
    // shorter, the old longer text would stay behind the new one and show
    // a directory that is not the one to be made.
    if (drawn) winlib::fill_window(0);
    drawn = true;
    for (int k = 0; k < path_count; ++k) {
      const std::string_view label = slot_text((*s.path_labels)[static_cast<std::size_t>(k)]);
      const std::string_view shown = label.substr(0, std::min(label.size(), label_shown_max));
      print_within(3, k + 2, shown);
      w = std::max(w, static_cast<int>(shown.size()));
    }
    if (path_count > 0) {
      upper_case(paths[0]);
      const std::string_view first = slot_text(paths[0]);
      if (first.empty() || first.back() != '\\') compose(paths[0], {first, "\\"});
    }
    const int first_length = path_count > 0 ? static_cast<int>(slot_text(paths[0]).size()) : 0;
    for (int k = 0; k < path_count; ++k) {
      upper_case(paths[static_cast<std::size_t>(k)]);
      print_within(w + 6, k + 2, slot_text(paths[0]));
      if (k >= 1)
        print_within(w + 6 + first_length, k + 2, slot_text(paths[static_cast<std::size_t>(k)]));
    }

    // Also before the question alone, for a package without paths: the
    // package menu has hidden the cursor.
    winlib::show_cursor();
    if (r < path_count) {
      auto& text = paths[static_cast<std::size_t>(r)];
      const int x = r == 0 ? w : w + first_length;
      const int width = field_end - x;
      std::uint16_t key = 0;
      // A path longer than its field cannot be edited there without losing
      // its end: it is shown cut, kept whole, and passed over.
      if (width >= 1 && static_cast<int>(slot_text(text).size()) <= width) {
        mask->fill('\0');
        std::fill_n(mask->begin(), width, '*');
        key = static_cast<std::uint16_t>(
            winlib::edit_line(text.data(), mask->data(), static_cast<std::int16_t>(x + 6),
                              static_cast<std::int16_t>(r + 2), "TAFCP"));
      } else {
        key = going_up && r > 0 ? platform::key::up : platform::key::down;
      }
      if (key == platform::key::esc || key == no_work_buffer) {
        if (key == platform::key::esc) record_paths(paths, path_count, false);
        winlib::close_window(3);
        return 1;
      }
      if (key == 0 || key == platform::key::down) {
        ++r;
        going_up = false;
      } else if (key == platform::key::up) {
        r = std::max(0, r - 1);
        going_up = true;
      }
      if (r < path_count) continue;
    }

    const int question = (60 - 13 - mode_length) / 2;
    winlib::print_at(static_cast<std::int16_t>(question), static_cast<std::int16_t>(path_count + 3),
                     "%s paths OK ?", s.mode_name->data());
    if (const std::optional<std::string> answer = platform::answer_to(questions::confirm)) {
      if (*answer == "yes") break;
      // No: the installation is not to be made, as after Esc.
      winlib::close_window(3);
      return 1;
    }
    if (winlib::ask_yes_no(static_cast<std::int16_t>(question + mode_length + 13),
                           static_cast<std::int16_t>(path_count + 3), "Y") != 0) {
      record_paths(paths, path_count, true);
      break;
    }
    r = 0;
    going_up = false;
    winlib::fill_window(0);
    paths = *backup;
  }

  winlib::hide_cursor();
  // On failure window 3 stays: the driver's error window goes over it.
  if (make_package_directories() != 0) return 1;
  winlib::close_window(3);
  open_working_window();
  return 0;
}

}  // namespace installer
