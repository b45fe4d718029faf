#include "platform/machine/disk_change.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/machine/bottom_notice.h"
#include "platform/machine/machine.h"

namespace platform {

namespace {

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
  show_notice(m, text);
  return text;
}

}  // namespace platform
