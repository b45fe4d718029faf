// A started installer on a headless machine, for the tests of the dialogue's
// steps: drives A (the distribution disk, current) and C (the destination),
// the installer's tables, the window system with its swap files on C:, and
// helpers to write scripts and look at the screen and the disk.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "install/install_program.h"
#include "install/installer_state.h"
#include "install/slot_text.h"
#include "platform/machine/machine.h"
#include "tests/support/headless_machine.h"
#include "tests/support/temp_tree.h"
#include "tests/support/watched_keys.h"
#include "winlib/window_manager.h"

namespace install_testing {

namespace fs = std::filesystem;

// Lines joined with CR LF, each line ended.
inline std::string crlf(std::initializer_list<std::string> lines) {
  std::string s;
  for (const std::string& line : lines) s += line + "\r\n";
  return s;
}

inline std::string read_fixture(const char* name) {
  return testing_support::read_text(fs::path(WINLIB_SOURCE_DIR) / "tests/install/fixtures" / name);
}

inline std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class InstallerTest : public ::testing::Test {
 protected:
  InstallerTest() {
    installer::state() = installer::InstallerState{};
    installer::InstallerState& s = installer::state();
    s.start_drive = 0;
    s.start_directory.fill('\0');
    installer::set_slot(s.start_directory, "A:\\");
    s.dest_drive = {'C', '\0', '\0'};
    s.dest_drive_number = 2;
    installer::allocate_tables();
    winlib::init_window(6, 2, 2, s.dest_drive.data(), 1);  // dest_drive becomes "C:"
    set_mode("Installation");
  }
  ~InstallerTest() override {
    winlib::end_window();
    installer::release_tables();
    installer::state() = installer::InstallerState{};
  }

  static installer::InstallerState& st() { return installer::state(); }
  void set_mode(const char* name) { installer::set_slot(*st().mode_name, name); }
  void write_script(const std::string& bytes) { disks.write_file('A', "install.sys", bytes); }
  // Sets the package's paths as the paths dialog leaves them.
  void set_paths(std::initializer_list<std::string> full_paths) {
    std::size_t k = 0;
    for (const std::string& p : full_paths) installer::set_slot((*st().path_table)[k++], p);
    st().path_count = static_cast<std::int16_t>(k);
  }
  void set_created_dirs(std::initializer_list<std::string> dirs) {
    std::size_t k = 0;
    for (const std::string& d : dirs) installer::set_slot((*st().created_dirs)[k++], d);
  }
  std::string path(std::size_t k) const {
    return std::string(installer::slot_text((*st().path_table)[k]));
  }
  std::string command_line() const { return std::string(installer::slot_text(*st().command_line)); }
  // Keys from the list; watch(k) sees the machine as key k is asked for.
  void keys(const std::vector<std::uint16_t>& codes,
            std::function<void(std::size_t)> watch = nullptr) {
    platform::keyboard().set_source(
        std::make_unique<testing_support::WatchedKeys>(codes, std::move(watch)));
  }
  std::string row(int y) { return trimmed(disks.console().row_text(y)); }
  // The characters of count cells of absolute row y from column x.
  std::string cells(int x, int y, std::size_t count) {
    std::string s;
    for (std::size_t i = 0; i < count; ++i)
      s += static_cast<char>(disks.console().char_at(x + static_cast<int>(i), y));
    return s;
  }
  fs::path c_dir() const { return disks.dir('C'); }
  fs::path a_dir() const { return disks.dir('A'); }

  testing_support::HeadlessMachine disks{{'A', 'C'}, 'A'};
};

// Key codes of the dialogue.
inline constexpr std::uint16_t key_enter = 0x1C0D;
inline constexpr std::uint16_t key_esc = 0x011B;
inline constexpr std::uint16_t key_up = 0x4800;
inline constexpr std::uint16_t key_down = 0x5000;
inline constexpr std::uint16_t key_end = 0x4F00;
inline constexpr std::uint16_t key_backspace = 0x0E08;

inline std::vector<std::uint16_t> typed(const std::string& text) {
  return testing_support::keys_of(text);
}
inline std::vector<std::uint16_t> operator+(std::vector<std::uint16_t> a,
                                            const std::vector<std::uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace install_testing

namespace install_testing {

// Host programs on drive A that the command interpreter runs: REC appends
// its arguments to A:\CALLS.TXT and succeeds, FAIL ends with status 3.
inline void put_programs(testing_support::HeadlessMachine& disks) {
  disks.write_file('A', "REC", "#!/bin/sh\necho \"$*\" >> \"" + disks.dir('A').string() +
                                   "/CALLS.TXT\"\n");
  disks.write_file('A', "FAIL", "#!/bin/sh\nexit 3\n");
  for (const char* name : {"REC", "FAIL"})
    fs::permissions(disks.dir('A') / name, fs::perms::owner_all, fs::perm_options::add);
}

// The lines of a host file, without their line ends.
inline std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> lines;
  std::istringstream in(testing_support::read_text(file));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Log lines without the "cls" that comes before every command section.
inline std::vector<std::string> without_cls(const std::vector<std::string>& log) {
  std::vector<std::string> run;
  for (const std::string& line : log)
    if (line.find("> cls => ") == std::string::npos) run.push_back(line);
  return run;
}

// Package 1 with its two directories as the paths dialog leaves them,
// C:\PKG\ and C:\PKG\DATA\, the programs REC and FAIL on drive A, and the
// install log set: for the steps that run command lines.
class CommandStepTest : public InstallerTest {
 protected:
  CommandStepTest() {
    put_programs(disks);
    installer::state().install_log = (tree / "install.log").string();
    set_paths({"C:\\PKG\\", "C:\\PKG\\DATA\\"});
    st().package_choice = 1;
  }
  std::vector<std::string> log() { return lines_of(tree / "install.log"); }
  testing_support::TempTree tree{"install-log"};
};

}  // namespace install_testing
