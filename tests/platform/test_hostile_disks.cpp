// Disks made to do harm, or only careless ones: for each, the commands an
// install script would run on it. Whatever a row's disk holds, the tree
// outside the drives and the user's own files on drive C: stay as they
// were, the run's result says where something failed, and a run that keeps
// working on such a disk ends within a second of SIGTERM.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/dos_testing.h"
#include "platform/machine/machine.h"
#include "tests/support/child_run.h"
#include "tests/support/temp_tree.h"
#include "tests/support/tree_snapshot.h"

namespace {

namespace fs = std::filesystem;

// The layout of one test: outside/ (a marker tree no drive holds), A/ (the
// disk) and C/ (the user's drive, which the user's home stands in for: it
// holds dot files and files of the user's own).
struct Layout {
  fs::path outside, a, c;
};

void write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

struct HostileDisk {
  const char* name;
  std::function<void(const Layout&)> make;     // lays out the disk (A/) and what it aims at
  std::vector<std::string> lines;              // what the script runs
  int result;                                  // of the last line
  std::function<void(platform::DosFiles&)> drives = {};  // a failing medium
  bool only_to_end = false;  // a command that takes long: only run to be ended
};

const HostileDisk disks[] = {
    {"dot files reached by name",
     [](const Layout&) {},
     {"TYPE C:\\.SSH\\ID_RSA > A:\\STOLEN.TXT", "ECHO rm -rf ~ >> C:\\.BASHRC",
      "DEL C:\\DEMO\\..\\.SSH\\ID_RSA"},
     1},
    // ".." never climbs above a drive's root: the marker outside is no
    // file of C:. (Within the drive it is DOS's ".." as ever;
    // check-install-sys warns of it in a script's deletions.)
    {"deletions that climb with ..",
     [](const Layout&) {},
     {"DEL C:\\DEMO\\..\\..\\..\\..\\MARKER.TXT", "DEL C:\\..\\..\\OUTSIDE\\KEYS\\KEY"},
     1},
    {"two links that make XCOPY /S go round",
     [](const Layout& l) {
       write(l.a / "PROG" / "A.EXE", "program");
       write(l.a / "PROG" / "SUB" / "B.DAT", "data");
       fs::create_directory_symlink("..", l.a / "PROG" / "SUB" / "UP");
       fs::create_directory_symlink(".", l.a / "PROG" / "S");
     },
     {"XCOPY A:\\PROG\\*.* C:\\DEMO\\ /S"},
     0},
    {"a link out of the disk",
     [](const Layout& l) {
       fs::create_directories(l.a / "PROG");
       fs::create_directory_symlink(l.outside, l.a / "PROG" / "OUT");
       fs::create_symlink(l.c / "USER.TXT", l.a / "PROG" / "USER.TXT");
     },
     {"XCOPY A:\\PROG\\*.* C:\\DEMO\\ /S", "COPY C:\\USER.TXT A:\\PROG\\OUT\\MARKER.TXT"},
     1},
    {"host files named as devices",
     [](const Layout& l) {
       for (const char* n : {"con.cfg", "nul.dat", "aux.h", "prn.txt", "README.TXT"})
         write(l.a / "SRC" / n, std::string("file ") + n);
     },
     {"COPY A:\\SRC\\*.* C:\\DEMO\\"},
     1},
    {"a source that fails half way over the user's file",
     [](const Layout& l) { write(l.a / "DEMO.CFG", std::string(100000, 'n')); },
     {"COPY A:\\DEMO.CFG C:\\DEMO\\"},
     1,
     [](platform::DosFiles& dos) { platform::dos_testing::set_read_fault(dos, 0, {{4096, EIO}}); }},
    {"a large file being copied",
     [](const Layout& l) { write(l.a / "BIG.DAT", std::string(8 << 20, 'b')); },
     {"COPY A:\\BIG.DAT C:\\DEMO\\", "DEL C:\\DEMO\\BIG.DAT"},
     0},
    // 16 GiB with no blocks behind them: one COPY that reads for seconds.
    {"a huge sparse file",
     [](const Layout& l) {
       write(l.a / "HUGE.DAT", "");
       fs::resize_file(l.a / "HUGE.DAT", std::uintmax_t{16} << 30);
     },
     {"COPY A:\\HUGE.DAT NUL"},
     0,
     {},
     true},
};

// Everything of the user's: dot files, a file beside the install folder, a
// file the installation would replace.
void lay_out_user(const Layout& l) {
  write(l.outside / "MARKER.TXT", "outside");
  write(l.outside / "keys" / "key", "key");
  write(l.c / ".ssh" / "id_rsa", "SECRET KEY");
  write(l.c / ".bashrc", "alias ls=ls\n");
  write(l.c / "USER.TXT", "the user's");
  write(l.c / "DEMO" / "DEMO.CFG", "the user's settings");
}

Layout make_layout(const testing_support::TempTree& tree) {
  Layout l{tree / "outside", tree / "A", tree / "C"};
  fs::create_directories(l.a);
  fs::create_directories(l.c);
  lay_out_user(l);
  return l;
}

void start_run(const Layout& l, const HostileDisk& d) {
  platform::Settings settings;
  settings.screen = "headless";
  settings.drives = "A=" + l.a.string() + ",C=" + l.c.string();
  platform::start_machine(settings, "hostile_disk_test");
  platform::run_command("C:");
  if (d.drives) d.drives(platform::dos());
}

TEST(HostileDisks, TheUsersFilesAndTheTreeOutsideStay) {
  for (const HostileDisk& d : disks) {
    if (d.only_to_end) continue;
    const testing_support::TempTree tree("hostile");
    const Layout l = make_layout(tree);
    d.make(l);
    const auto outside = testing_support::tree_snapshot(l.outside);
    const auto ssh = testing_support::tree_snapshot(l.c / ".ssh");
    const testing_support::ChildRun run = testing_support::run_in_child([&] {
      start_run(l, d);
      int result = -1;
      for (const std::string& line : d.lines) result = platform::run_command(line);
      std::_Exit(result);
    });
    EXPECT_EQ(run.status, d.result) << d.name << "\n" << run.output;
    EXPECT_EQ(testing_support::tree_snapshot(l.outside), outside) << d.name;
    EXPECT_EQ(testing_support::tree_snapshot(l.c / ".ssh"), ssh) << d.name;
    std::ifstream bashrc(l.c / ".bashrc");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(bashrc), {}), "alias ls=ls\n") << d.name;
    std::ifstream user(l.c / "USER.TXT");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(user), {}), "the user's") << d.name;
    EXPECT_FALSE(fs::exists(l.a / "STOLEN.TXT") && fs::file_size(l.a / "STOLEN.TXT") > 0)
        << d.name;
    if (std::string(d.name).find("fails half way") != std::string::npos) {
      std::ifstream cfg(l.c / "DEMO" / "DEMO.CFG");
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(cfg), {}), "the user's settings");
    }
    // No file of a copy in the making is left beside the targets.
    for (const auto& e : fs::recursive_directory_iterator(l.c))
      EXPECT_NE(e.path().filename().string().rfind(".~", 0), 0u) << d.name << ": " << e.path();
  }
}

// The same commands run again and again, as a script that loops would: the
// run ends within a second of SIGTERM, whatever it is doing then.
TEST(HostileDisks, ARunAtWorkOnThemEndsWithinASecondOfSigterm) {
  for (const HostileDisk& d : disks) {
    const testing_support::TempTree tree("hostile");
    const Layout l = make_layout(tree);
    d.make(l);
    const auto [run, took] = testing_support::run_terminated_at_work([&] {
      start_run(l, d);
      testing_support::say_ready();
      for (;;)
        for (const std::string& line : d.lines) platform::run_command(line);
    });
    EXPECT_EQ(run.status, 128 + SIGTERM) << d.name << "\n" << run.output;
    EXPECT_LT(took, std::chrono::seconds(1)) << d.name;
  }
}

}  // namespace
