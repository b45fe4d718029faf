// Whole installations whose install command is a DOS program of ours: the
// real install program, headless, keys from a key script. Each row checks
// the installation's exit status, the program's exit code in the install
// log, what the screen showed and the files the program wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/dos_test_programs.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_text;

struct InstallRow {
  const char* name;
  std::string command;  // the install command, run with C:\DOSPROG\ after it
  std::string program;
  std::string program_keys;  // typed to the program
  int status;                // of install
  std::string logged;        // the log's line of the command
  std::vector<std::string> shown;  // texts somewhere in the screen dump
  std::vector<std::pair<std::string, std::string>> files;  // below C:\DOSPROG, and their text
};

TEST(DosProgramInstalls, ProgramsAsInstallCommands) {
  const std::string archive =
      "D GAME\nF GAME\\README.TXT\nRead me.\n.\nD GAME\\DATA\nF GAME\\DATA\\LEVEL1.DAT\none\n.\n";
  const InstallRow rows[] = {
      {"a .COM that prints through 09h and exits 3 fails the installation", "A:\\HELLO.COM",
       "HELLO.COM", "", 1, "A:\\> A:\\HELLO.COM C:\\DOSPROG\\  => 3",
       {"Hello from DOS", "Installation error, Installation not complete!"}, {}},
      {"an MZ .EXE writes coloured text into video memory, exits 5", "A:\\COLOURS.EXE",
       "COLOURS.EXE", "", 1, "A:\\> A:\\COLOURS.EXE C:\\DOSPROG\\  => 5",
       // The seven cells of its text, light blue to white, on the screen.
       {"          COLOURS", "07070707070707070707090A0B0C0D0E0F07"}, {}},
      {"a C program reads a key from the key script and writes a folder tree",
       "A:\\UNPACK.COM A:\\GAME.ARC", "UNPACK.COM", "y", 0,
       "A:\\> A:\\UNPACK.COM A:\\GAME.ARC C:\\DOSPROG\\  => 0",
       {"  GAME\\README.TXT", "2 file(s) unpacked. Keep them (Y/N)?y", "Installation is complete."},
       {{"GAME/readme.txt", "Read me.\r\n"}, {"GAME/DATA/level1.dat", "one\r\n"}}},
      {"the same program answered N: its code stops the installation",
       "A:\\UNPACK.COM A:\\GAME.ARC", "UNPACK.COM", "n", 1,
       "A:\\> A:\\UNPACK.COM A:\\GAME.ARC C:\\DOSPROG\\  => 4",
       {"Keep them (Y/N)?n", "Installation error, Installation not complete!"},
       {{"GAME/readme.txt", "Read me.\r\n"}}},
  };
  for (const InstallRow& row : rows) {
    SCOPED_TRACE(row.name);
    testing_support::TempTree tree{"dos-install"};
    const fs::path root = tree.root();
    fs::create_directories(root / "A");
    fs::create_directories(root / "C");
    std::ofstream(root / "A" / "install.sys", std::ios::binary)
        << "DOS Suite\r\n<<MENU>>\r\nDOS\r\n<<PATH>><1>\r\nDOSPROG\r\n<<COMAND>><1><1>\r\n<"
        << row.command << ">\r\n<<END>>\r\n";
    std::ofstream(root / "A" / row.program, std::ios::binary)
        << testing_support::dos_test_program(row.program);
    std::ofstream(root / "A" / "GAME.ARC", std::ios::binary) << archive;
    // Drive, title, mode, package, path, question; the program's keys; the
    // key for the window at the end.
    std::ofstream(root / "keys.txt") << "C Enter Space  Enter  Enter  Enter Enter  "
                                     << row.program_keys << "  Space\n";
    const auto run = testing_support::run_program(
        testing_support::build_program("install"), {}, root / "A",
        {{"WINLIB_SCREEN", "headless"},
         {"WINLIB_KEYS", (root / "keys.txt").string()},
         {"WINLIB_SCREEN_DUMP", (root / "screen.txt").string()},
         {"WINLIB_INSTALL_LOG", (root / "install.log").string()},
         {"WINLIB_DRIVES", "A=" + (root / "A").string() + ",C=" + (root / "C").string()}});
    EXPECT_EQ(run.status, row.status) << run.output;
    const std::string log = read_text(root / "install.log");
    EXPECT_NE(log.find(row.logged + "\n"), std::string::npos) << log;
    const std::string screen = read_text(root / "screen.txt");
    for (const std::string& text : row.shown)
      EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
    for (const auto& [file, text] : row.files)
      EXPECT_EQ(read_text(root / "C" / "DOSPROG" / file), text) << file;
  }
}

}  // namespace
