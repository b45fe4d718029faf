#include "platform/machine/disk_change.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/machine/machine.h"

namespace platform {

namespace {

constexpr std::uint8_t notice_attribute = 0x70;  // black on grey, as a status line
constexpr auto shown_for = std::chrono::milliseconds(1000);
constexpr auto poll_step = std::chrono::milliseconds(20);

// Disk changes made in this process; a PAUSE that saw the count go up
// waited for a disk.
std::uint64_t disk_changes = 0;

bool pause_word(std::string_view value) { return value == "key" || value == "next-disk"; }

}  // namespace

const Question pause_question{"pause#", "a batch file's PAUSE",
                              "key or next-disk, the next disk of the set in its drive; pause1 "
                              "answers the first PAUSE, pause2 the next",
                              pause_word, 999};

void answer_pauses(Machine& m) {
  if (!m.answers.active() && !m.answer_record.active()) return;
  m.commands.pause_answer = [&m, count = 0]() mutable {
    const std::string name = "pause" + std::to_string(++count);
    if (!m.answers.active()) {
      // Recording: the key is read here, and whether the disk was changed
      // while PAUSE waited is what the record keeps.
      const std::uint64_t before = disk_changes;
      m.keyboard.end_run_at_ctrl_c(m.keyboard.read_key());
      m.answer_record.note(name, disk_changes > before ? "next-disk" : "key");
      return true;
    }
    // A key script still answers what the file leaves out.
    if (!m.answers.find(name) && m.keyboard.key_waiting()) return false;
    const std::optional<std::string> answer = answer_to(pause_question, name);
    if (answer == "next-disk") {
      if (m.dos.changeable_drive() < 0) refuse_answer(name + "=next-disk: no drive holds a set of disks");
      change_disk_shown(m);
    }
    m.answer_record.note(name, answer.value_or("key"));
    return true;
  };
}

void give_programs_the_drive_map(const Machine& m) {
  if (const auto map = m.dos.map_for_programs()) setenv("WINLIB_DRIVES", map->c_str(), 1);
}

std::string change_disk_shown(Machine& m) {
  const int drive = m.dos.changeable_drive();
  if (drive < 0) return {};
  const auto source = m.dos.change_disk(drive);
  if (!source) return {};
  ++disk_changes;
  give_programs_the_drive_map(m);
  std::string text = std::string(1, static_cast<char>('A' + drive)) + ": disk " +
                     std::to_string(m.dos.disk_in_drive(drive) + 1) + " of " +
                     std::to_string(m.dos.disk_count(drive)) + " (" +
                     std::filesystem::path(*source).filename().string() + ")";
  std::string shown = " " + text + " ";
  if (shown.size() > static_cast<std::size_t>(screen_columns)) shown.resize(screen_columns);

  // The bottom row, kept and put back: the program's screen is as it was.
  std::array<std::uint8_t, 2 * screen_columns> kept{};
  for (int x = 1; x <= screen_columns; ++x) {
    kept[static_cast<std::size_t>(2 * (x - 1))] = m.console.char_at(x, screen_rows);
    kept[static_cast<std::size_t>(2 * (x - 1) + 1)] = m.console.attr_at(x, screen_rows);
  }
  const int first = (screen_columns - static_cast<int>(shown.size())) / 2 + 1;
  for (std::size_t i = 0; i < shown.size(); ++i)
    m.console.put_cell(first + static_cast<int>(i), screen_rows,
                       static_cast<std::uint8_t>(shown[i]), notice_attribute);
  m.console.flush();
  if (m.terminal) {
    SystemClock clock;
    const auto end = clock.now() + shown_for;
    while (clock.now() < end && !m.keyboard.source().key_waiting()) {
      check_signals();
      clock.sleep(poll_step);
    }
  }
  for (int x = 1; x <= screen_columns; ++x)
    m.console.put_cell(x, screen_rows, kept[static_cast<std::size_t>(2 * (x - 1))],
                       kept[static_cast<std::size_t>(2 * (x - 1) + 1)]);
  // Shown at once: the read that took the key waits for the next one
  // without showing the screen again.
  m.console.flush();
  return text;
}

}  // namespace platform
