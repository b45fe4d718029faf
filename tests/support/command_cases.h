// Tables of command lines for the interpreter's tests: each row lays out
// drives A: and C: (C: current), types its keys, runs its lines in turn and
// checks the result of the last line, everything on the disks afterwards
// and the text on the screen.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos_testing.h"
#include "platform/machine/machine.h"
#include "tests/support/dos_disk.h"
#include "tests/support/headless_machine.h"

namespace testing_support {

struct Case {
  const char* name;
  std::vector<std::string> before;  // the disks A: and C:, C: current
  std::vector<std::string> lines;   // run in turn
  int result;                       // of the last line
  std::vector<std::string> after;   // all of A: and C: afterwards
  std::string output;               // the screen afterwards
  std::string keys = {};            // typed before the lines run
  std::vector<std::string> read_only = {};    // host files without write permission
  // Sets the drives up further (free space, a full or read-only disk).
  std::function<void(platform::DosFiles&)> drives = {};
  std::optional<int> error_level = {};  // DOS's error level afterwards, where the row checks it
};

inline void run_cases(const std::vector<Case>& cases) {
  for (const Case& k : cases) {
    HeadlessMachine m({'A', 'C'}, 'C');
    // CHOICE's waits pass at once.
    platform::ManualClock clock;
    m.machine().commands.set_clock(&clock);
    lay_out(m, k.before);
    for (const std::string& ro : k.read_only) {
      std::string relative = ro.substr(2);
      std::replace(relative.begin(), relative.end(), '\\', '/');
      std::filesystem::permissions(m.dir(ro.front()) / relative,
                      std::filesystem::perms::owner_read | std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    }
    if (k.drives) k.drives(platform::dos());
    m.keys().type(k.keys);
    m.console().clear_screen();
    int result = -1;
    for (const std::string& line : k.lines) result = platform::run_command(line);
    EXPECT_EQ(result, k.result) << k.name;
    if (k.error_level) {
      EXPECT_EQ(m.machine().commands.error_level(), *k.error_level) << k.name;
    }
    std::vector<std::string> after = k.after;
    std::sort(after.begin(), after.end());
    EXPECT_EQ(disk_entries(m), after) << k.name;
    EXPECT_EQ(screen_text(m.console()), k.output) << k.name;
    // The files made read-only get their permission back, so that the
    // temporary drive can be removed.
    for (const auto& e : std::filesystem::recursive_directory_iterator(m.dir('C')))
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  }
}

// entries and more, sorted.
// Drive setups for Case::drives. C: is drive 2.
inline void no_room_on_c(platform::DosFiles& dos) { platform::dos_testing::set_free_bytes(dos, 2, 0); }
inline void half_a_kilobyte_free_on_c(platform::DosFiles& dos) { platform::dos_testing::set_free_bytes(dos, 2, 512); }
// Writes on C: fail with ENOSPC once this many bytes more are written.
inline std::function<void(platform::DosFiles&)> write_room_on_c(std::uint64_t bytes) {
  return [bytes](platform::DosFiles& dos) { platform::dos_testing::set_write_room(dos, 2, bytes); };
}
inline void c_write_protected(platform::DosFiles& dos) { platform::dos_testing::set_read_only_medium(dos, 2, true); }

inline std::vector<std::string> with(std::vector<std::string> entries,
                                     const std::vector<std::string>& more) {
  entries.insert(entries.end(), more.begin(), more.end());
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace testing_support
