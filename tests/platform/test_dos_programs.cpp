// DOS programs run by the command interpreter on the emulated PC: each row
// puts the test programs on A:, lays out C: (current), types its keys, runs
// its lines and checks the last line's result, the error level, the screen
// and C: afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/dos_testing.h"
#include "platform/emulator/emulator_testing.h"
#include "platform/machine/machine.h"
#include "tests/support/dos_disk.h"
#include "tests/support/device_doubles.h"
#include "tests/support/dos_test_programs.h"
#include "tests/support/headless_machine.h"
#include "tests/support/temp_tree.h"
#include "tests/support/tone_measure.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HeadlessMachine;

struct ProgramCase {
  const char* name;
  std::vector<std::string> before;  // C: before (A: holds the test programs)
  std::vector<std::string> lines;
  int result;
  std::string screen;
  std::vector<std::string> after;   // all of C: afterwards
  std::string keys = {};
};

const std::vector<std::string> archive = {
    "C:GAME.ARC=D GAME\nF GAME\\README.TXT\nRead me.\n.\nD GAME\\DATA\nF GAME\\DATA\\LEVEL1.DAT\n"
    "one\ntwo\n.\n"};

// OVERLAY.COM's files, as C: lists them: 1 KB of data before its routine
// and a body (MOV AL, 4) after it; the immediate of the routine's MOV AL; a
// whole new body of 32 bytes (MOV AL, 3; RET; NOPs).
const std::vector<std::string> overlay = {
    "C:LONG.BIN=" + std::string(1024, 'd') + "\xB0\x04\xC3" + std::string(29, '\x90'),
    "C:ONE.BIN=\x02", "C:WHOLE.BIN=\xB0\x03\xC3" + std::string(29, '\x90')};

void run_program_cases(const std::vector<ProgramCase>& cases) {
  for (const ProgramCase& k : cases) {
    HeadlessMachine m({'A', 'C'}, 'C');
    testing_support::put_dos_programs(m, 'A', {"HELLO.COM", "COLOURS.EXE", "FILES.COM",
                                              "UNPACK.COM", "UNSERVED.COM", "RUNBAT.COM",
                                              "FCB.COM", "FCBWRITE.COM", "FCBREN.COM",
                                              "CLOCK.COM", "LOADER.COM", "EXTENDR.COM", "TSR.COM",
                                              "OVERLAY.COM", "XFER.COM"});
    testing_support::lay_out(m, k.before);
    m.keys().type(k.keys);
    m.console().clear_screen();
    int result = -1;
    for (const std::string& line : k.lines) result = platform::run_command(line);
    EXPECT_EQ(result, k.result) << k.name;
    EXPECT_EQ(testing_support::screen_text(m.console()), k.screen) << k.name;
    EXPECT_EQ(testing_support::disk_entries(m, "C"), k.after) << k.name;
  }
}

// FCB.COM's answers, a line each (its source says what each one is).
const std::string fcb_answers =
    "00\r\n00\r\n00\r\n00\r\n3\r\n00\r\n"                // create, three records, random record, close
    "00\r\n128\r\n48\r\n3\r\n"                           // open: record size, length, drive C:
    "00\r\nbbbbbbbbbbbbbbbb\r\n2\r\n"                       // record 1 in turn, the next record
    "00\r\naaaaaaaaaaaaaaaa\r\n00\r\n64\r\n"               // record 0 at random, record 3 written
    "03\r\n3\r\n3\r\n" + std::string(16, 'a') + std::string(16, 'b') + std::string(16, 'c') +
    std::string(16, 'd') + "\r\n0\r\nx\r\n"                 // a block ending in a partial record
    "01\r\n00\r\n7\r\n"                                    // past the end; length in records of 10
    "00\r\n32\r\n2\r\n00\r\n2\r\n4\r\n00\r\n"           // cut to two records, two more, close
    "00\r\nFCBTEST DAT\r\n64\r\nFF\r\n"                    // found, its size, no more
    "00\r\nFF\r\n00\r\nFF\r\n"                             // renamed, the old name gone, deleted, none left
    "00\r\n00\r\nFF\r\nFF\r\n"                             // NUL, a drive not there, a missing file
    ".          \r\n..         \r\nFCBTEST OUT\r\nFF\r\n";   // the folder, dot files not in it
const std::string fcb_file = std::string(16, 'a') + std::string(16, 'b') + std::string(32, 'e');

const std::vector<ProgramCase>& command_line_cases() {
  static const std::vector<ProgramCase> cases = {
      {"a .COM prints through 09h and its exit code is the result", {}, {"A:\\HELLO"}, 3,
       "Hello from DOS", {}},
      {"found by name with .COM added, from the current drive's view", {}, {"A:", "HELLO"}, 3,
       "Hello from DOS", {}},
      {"the exit code is the error level", {},
       {"A:\\HELLO", "IF ERRORLEVEL 3 ECHO three", "IF ERRORLEVEL 4 ECHO four"}, 0,
       "Hello from DOS\nthree", {}},
      {"output redirected to a file", {}, {"A:\\HELLO > OUT.TXT"}, 3, "",
       {"C:OUT.TXT=Hello from DOS\r\n"}},
      {"the handle calls, each result as DOS gives it", {}, {"A:\\FILES"}, 0,
       "0\n3\n3\n3\nabc\nA.TXT\n18\n0\n2\n0\n0\n6", {}},
      {"reads and writes answer in AX and the carry, and keep every other register",
       {"C:IN.TXT=abc"}, {"A:\\XFER"}, 0, "E6 kept\nE5 kept\n3 kept\n3 kept\n0 kept",
       {"C:IN.TXT=abc", "C:OUT.TXT=abc"}},
      {"an MZ .EXE with a relocation", {}, {"A:\\COLOURS"}, 5, "\n\n          COLOURS", {}},
      // The C library gives the names to DOS in lower case; new host names are
      // spelt as the program wrote them.
      {"a C program unpacks a tree and reads Y from the keyboard", archive,
       {"A:\\UNPACK GAME.ARC C:\\"}, 0,
       "  GAME\\README.TXT\n  GAME\\DATA\\LEVEL1.DAT\n2 file(s) unpacked. Keep them (Y/N)?y",
       {"C:GAME.ARC=" + archive[0].substr(11), "C:GAME\\", "C:GAME\\DATA\\",
        "C:GAME\\DATA\\level1.dat=one\r\ntwo\r\n", "C:GAME\\readme.txt=Read me.\r\n"},
       "y"},
      {"the same answered N: its own exit code", archive, {"A:\\UNPACK GAME.ARC C:\\"}, 4,
       "  GAME\\README.TXT\n  GAME\\DATA\\LEVEL1.DAT\n2 file(s) unpacked. Keep them (Y/N)?n",
       {"C:GAME.ARC=" + archive[0].substr(11), "C:GAME\\", "C:GAME\\DATA\\",
        "C:GAME\\DATA\\level1.dat=one\r\ntwo\r\n", "C:GAME\\readme.txt=Read me.\r\n"},
       "n"},
      {"arguments a C program checks", {}, {"A:\\UNPACK ONLY.ARC"}, 1,
       "usage: UNPACK ARCHIVE TARGET", {}},
      {"a file it cannot read", {}, {"A:\\UNPACK MISSING.ARC C:\\"}, 2,
       "cannot read MISSING.ARC", {}},
      {"the FCB calls", {"C:FCBDIR\\.HIDDEN=host only"}, {"A:\\FCB > OUT.TXT"}, 0, "",
       {"C:FCBDIR\\", "C:FCBDIR\\.HIDDEN=host only", "C:FCBDIR\\FCBTEST.OUT=" + fcb_file,
        "C:OUT.TXT=" + fcb_answers}},
      {"the PSP's FCB parsed from the command tail", {}, {"A:\\FCBWRITE NEW.TXT"}, 0, "",
       {"C:NEW.TXT=x"}},
      {"REN through FCBs: '?' keeps the old name's character",
       {"C:A.TMP=a", "C:B.TMP=b", "C:C.TXT=c", "C:.D.TMP=d"}, {"A:\\FCBREN *.TMP *.BAK"}, 0, "",
       {"C:.D.TMP=d", "C:A.BAK=a", "C:B.BAK=b", "C:C.TXT=c"}},
      {"the part of a name a pattern gives", {"C:REPORT.TXT=r"}, {"A:\\FCBREN R*.TXT ?????X.OLD"}, 0,
       "", {"C:REPORX.OLD=r"}},
      {"a new name that is there already", {"C:A.TXT=a", "C:B.TXT=b"}, {"A:\\FCBREN A.TXT B.TXT"}, 1,
       "", {"C:A.TXT=a", "C:B.TXT=b"}},
      {"nothing matches", {"C:A.TXT=a"}, {"A:\\FCBREN *.BAK *.OLD"}, 1, "", {"C:A.TXT=a"}},
      {"the clock set for the run: BIOS ticks, real-time clock, DOS date and time", {},
       {"A:\\CLOCK > OUT.TXT"}, 0, "",
       {"C:OUT.TXT=16\r\nY\r\n12\r\n34\r\n1\r\n19\r\n99\r\n12\r\n31\r\n"
        "00\r\n2001\r\n2\r\n3\r\nFF\r\n00\r\n11\r\n22\r\n"}},
      {"EXEC that loads without running, then overlays", {}, {"A:", "LOADER"}, 0,
       "0\nY\n0100\nFFFC\nHello from DOS\n3\nY\n0\nB4\n0\n1003\n2\n8", {}},
      // The CPU keeps what it translated; a read over code that has run
      // must make it run the new bytes (one changed, then a whole body).
      {"code read over code that has run", overlay, {"A:\\OVERLAY"}, 0, "1234", overlay},
      {"a switch to protected mode stops the program with 255", {}, {"A:\\EXTENDR"}, 255,
       "EXTENDR.COM needs a DOS extender (it switched to protected mode)", {}},
      {"staying resident through DOS is refused", {}, {"A:\\TSR"}, 255,
       "TSR.COM: staying resident (DOS function 21h AH=31h) is not available", {}},
      {"staying resident through INT 27h is refused", {}, {"A:\\TSR 27"}, 255,
       "TSR.COM: staying resident (interrupt 27h) is not available", {}},
      {"a call that is not served stops the program with 255", {}, {"A:\\UNSERVED"}, 255,
       "UNSERVED.COM: DOS function 21h AH=5Fh is not available", {}},
      // MOV BX,1234h then CALL FAR BX: the CPU library gives up on it with
      // abort(); the run goes on, and the next program gets a new CPU.
      {"code the CPU emulator cannot translate stops that program only",
       {"C:BAD.COM=\xBB\x34\x12\xFF\xD9"}, {"BAD", "A:\\HELLO"}, 3,
       "BAD.COM: the CPU emulator cannot run the code at 0106:0100\nHello from DOS",
       {"C:BAD.COM=\xBB\x34\x12\xFF\xD9"}},
      {"EXEC of COMMAND.COM /C and of another DOS program", {"C:CHILD.BAT=@ECHO in the batch file\r\n"},
       {"A:\\RUNBAT"}, 13, "in the batch file\nHello from DOS",
       {"C:CHILD.BAT=@ECHO in the batch file\r\n"}},
      {"a batch file runs a DOS program", {"C:GO.BAT=@A:\\HELLO\r\n@IF ERRORLEVEL 3 ECHO got 3\r\n"},
       {"GO"}, 3, "Hello from DOS\ngot 3",
       {"C:GO.BAT=@A:\\HELLO\r\n@IF ERRORLEVEL 3 ECHO got 3\r\n"}},
  };
  return cases;
}

TEST(DosPrograms, RunFromTheCommandLine) { run_program_cases(command_line_cases()); }

// The CPU goes back to the run loop at every block, as a loaded machine
// makes it do at any place: the programs give the same results.
TEST(DosPrograms, SliceEndsAtEveryBlockChangeNothing) {
  platform::emulator_testing::set_slice_end_at_every_block(true);
  run_program_cases(command_line_cases());
  platform::emulator_testing::set_slice_end_at_every_block(false);
}

TEST(DosPrograms, VideoMemoryIsTheScreen) {
  HeadlessMachine m({'A', 'C'}, 'C');
  testing_support::put_dos_programs(m, 'A', {"COLOURS.EXE"});
  m.console().clear_screen();
  ASSERT_EQ(platform::run_command("A:\\COLOURS.EXE"), 5);
  const std::string word = "COLOURS";
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(m.console().char_at(11 + i, 3), word[i]) << i;
    EXPECT_EQ(m.console().attr_at(11 + i, 3), 0x09 + i) << i;
  }
  EXPECT_EQ(m.console().cursor_column(), 1);
  EXPECT_EQ(m.console().cursor_row(), 5);
}

TEST(DosPrograms, TheScreenBeforeIsWhatTheProgramSees) {
  // Text already on the screen stays, and the program's output goes on at
  // the cursor, as on a PC.
  HeadlessMachine m({'A', 'C'}, 'C');
  testing_support::put_dos_programs(m, 'A', {"HELLO.COM"});
  m.console().clear_screen();
  ASSERT_EQ(platform::run_command("ECHO before"), 0);
  ASSERT_EQ(platform::run_command("A:\\HELLO"), 3);
  EXPECT_EQ(testing_support::screen_text(m.console()), "before\nHello from DOS");
}

TEST(DosPrograms, OffMeansNotFound) {
  HeadlessMachine m({'A', 'C'}, 'C');
  testing_support::put_dos_programs(m, 'A', {"HELLO.COM"});
  m.machine().commands.set_dos_program_runner(nullptr);
  m.console().clear_screen();
  EXPECT_EQ(platform::run_command("A:\\HELLO"), 1);
  EXPECT_EQ(testing_support::screen_text(m.console()), "Bad command or file name");
}

// Tones a program sets through the timer's ports reach a recording speaker
// with the time they sounded: each tone at its frequency, the pause
// between two, nothing before the first, and the last one ended with the
// program. A tick is 55 ms; four changes of the count take three ticks at
// least.
TEST(DosPrograms, TonesThroughThePortsAreRecorded) {
  testing_support::TempTree dir("dos-tones");
  const auto wav = dir / "tones.wav";
  {
    HeadlessMachine m({'A', 'C'}, 'C');
    testing_support::put_dos_programs(m, 'A', {"TONES.COM"});
    auto made = platform::WavSpeaker::create(wav.string());
    ASSERT_TRUE(made) << made.error;
    testing_support::InstalledDevices installed(std::make_unique<platform::NoPrinter>(),
                                                std::move(*made));
    ASSERT_EQ(platform::run_command("A:\\TONES"), 0);
  }
  std::string error;
  const auto sound = testing_support::read_wav(wav, error);
  ASSERT_TRUE(sound) << error;
  const auto tones = testing_support::measure_tones(sound->samples, sound->rate);
  struct Want {
    double hz;
    double at_least_ms;
  };
  const std::vector<Want> want = {{440, 160}, {880, 160}, {0, 50}, {660, 50}};
  ASSERT_EQ(tones.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(tones[i].hz, want[i].hz, 1.0) << i;
    EXPECT_GE(tones[i].ms, want[i].at_least_ms) << i;
    EXPECT_LT(tones[i].ms, 5000) << i;
  }
}

// Ctrl+C at a DOS input call goes to the program's own INT 23h handler when
// it set one: its return says whether DOS reads again or ends the program
// (error level 0, and the command fails, as for DOS's own handler).
TEST(DosPrograms, CtrlCGoesToTheProgramsHandler) {
  struct Row {
    const char* name;
    const char* kind;
    int result;
    int error_level;
    std::string screen;
  };
  const std::vector<Row> rows = {
      {"IRET: the call starts again", "I", 7, 7, "^C\nhandler\nx got x"},
      {"RETF, carry clear: the call starts again", "C", 7, 7, "^C\nhandler\nx got x"},
      {"RETF, carry set: the program ends", "A", 1, 0, "^C\nhandler"},
      {"no handler: DOS's own ends it", "N", 1, 0, "^C"},
  };
  for (const Row& row : rows) {
    HeadlessMachine m({'A', 'C'}, 'C');
    testing_support::put_dos_programs(m, 'A', {"CTRLC.COM"});
    m.keys().push(0x2E03);
    m.keys().type("x");
    m.console().clear_screen();
    EXPECT_EQ(platform::run_command(std::string("A:\\CTRLC ") + row.kind), row.result) << row.name;
    EXPECT_EQ(m.machine().commands.error_level(), row.error_level) << row.name;
    EXPECT_EQ(testing_support::screen_text(m.console()), row.screen) << row.name;
  }
}

// A child's handler ends with the child: DOS puts back the vector its PSP
// kept, and a Ctrl+C in the parent afterwards finds DOS's own handler.
TEST(DosPrograms, AChildsCtrlCHandlerEndsWithIt) {
  HeadlessMachine m({'A', 'C'}, 'A');
  testing_support::put_dos_programs(m, 'A', {"CTRLC.COM", "EXEC23.COM"});
  m.keys().type("x");
  m.keys().push(0x2E03);
  m.console().clear_screen();
  EXPECT_EQ(platform::run_command("EXEC23"), 1);
  EXPECT_EQ(m.machine().commands.error_level(), 0);
  EXPECT_EQ(testing_support::screen_text(m.console()), "x got x\n^C");
}

// A write on a write-protected disk asks DOS's critical-error question,
// answered from the keyboard.
TEST(DosPrograms, WriteProtectedDiskAsksAbortRetryFail) {
  struct Row {
    const char* name;
    std::string keys;
    int result;
    int error_level;
    std::string screen;
    const char* command = "A:\\WRITE C:\\NEW.TXT";
  };
  const std::string question = "Write protect error writing drive C\nAbort, Retry, Fail?";
  const std::vector<Row> rows = {
      {"Fail: the call fails with the write protection", "f", 19, 19, question + "F"},
      {"Retry, then Fail: asked again", "rf", 19, 19, question + "R\n\n" + question + "F"},
      {"Abort: the program ends, and the command fails", "a", 1, 0, question + "A"},
      {"other keys are not answers", "xf", 19, 19, question + "\nAbort, Retry, Fail?F"},
      {"an FCB's create, failed", "f", 1, 1, question + "F", "A:\\FCBWRITE C:NEW.TXT"},
      {"an FCB's create, aborted", "a", 1, 0, question + "A", "A:\\FCBWRITE C:NEW.TXT"},
  };
  for (const Row& row : rows) {
    HeadlessMachine m({'A', 'C'}, 'C');
    testing_support::put_dos_programs(m, 'A', {"WRITE.COM", "FCBWRITE.COM"});
    platform::dos_testing::set_read_only_medium(platform::dos(), 2, true);
    m.keys().type(row.keys);
    m.console().clear_screen();
    EXPECT_EQ(platform::run_command(row.command), row.result) << row.name;
    EXPECT_EQ(m.machine().commands.error_level(), row.error_level) << row.name;
    EXPECT_EQ(testing_support::screen_text(m.console()), "\n" + row.screen) << row.name;
    EXPECT_FALSE(fs::exists(m.dir('C') / "NEW.TXT")) << row.name;
  }
}

// No DOS program reaches past its drives: a marker folder beside the drives
// stays as it was, whatever name the program creates.
TEST(DosPrograms, SandboxHoldsForPrograms) {
  struct Row {
    const char* name;
    std::string target;
    int result;              // WRITE's exit code: 0 or the DOS error
    std::vector<std::string> after;  // C: afterwards (the programs aside)
    const char* program = "WRITE";   // or FCBWRITE: the name through an FCB (exit 1: refused)
  };
  const std::vector<Row> rows = {
      {"a plain name", "X.TXT", 0, {"C:X.TXT=x"}},
      {"dot-dot stops at the root", "..\\..\\..\\UP.TXT", 0, {"C:UP.TXT=x"}},
      {"past the root from a folder", "C:\\SUB\\..\\..\\..\\ROOT.TXT", 0, {"C:ROOT.TXT=x"}},
      {"a link that leads out", "C:\\OUT\\ESCAPE.TXT", 5, {}},
      {"a link to a file outside", "C:\\FILE.LNK", 5, {}},
      {"a device name swallows", "NUL", 0, {}},
      {"a device name with an extension and folder", "C:\\SUB\\NUL.TXT", 0, {}},
      {"a drive that is not there", "Q:\\X.TXT", 15, {}},
      {"an FCB's plain name", "F.TXT", 0, {"C:F.TXT=x"}, "FCBWRITE"},
      {"an FCB's name of a link to a file outside", "FILE.LNK", 1, {}, "FCBWRITE"},
      {"an FCB's name of a link to a folder outside", "OUT", 1, {}, "FCBWRITE"},
      {"an FCB on a device", "NUL", 0, {}, "FCBWRITE"},
      {"an FCB on a drive that is not there", "Q:X.TXT", 1, {}, "FCBWRITE"},
  };
  for (const Row& row : rows) {
    HeadlessMachine m({'A', 'C'}, 'C');
    testing_support::put_dos_programs(m, 'C', {"WRITE.COM", "FCBWRITE.COM"});
    const fs::path outside = m.dir('C').parent_path() / "OUTSIDE";
    fs::create_directories(outside);
    { std::ofstream(outside / "MARKER.TXT") << "marker"; }
    fs::create_directories(m.dir('C') / "SUB");
    fs::create_directory_symlink(outside, m.dir('C') / "OUT");
    fs::create_symlink(outside / "MARKER.TXT", m.dir('C') / "FILE.LNK");
    EXPECT_EQ(platform::run_command(std::string(row.program) + " " + row.target), row.result)
        << row.name;
    std::vector<std::string> outside_now;
    for (const auto& e : fs::recursive_directory_iterator(outside)) outside_now.push_back(e.path().filename());
    EXPECT_EQ(outside_now, std::vector<std::string>{"MARKER.TXT"}) << row.name;
    std::ifstream marker(outside / "MARKER.TXT");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(marker), {}), "marker") << row.name;
    // C: as it is on the host, links as "name@" (not followed).
    std::vector<std::string> after;
    for (auto it = fs::recursive_directory_iterator(m.dir('C')); it != fs::recursive_directory_iterator(); ++it) {
      const std::string name = "C:" + it->path().lexically_relative(m.dir('C')).string();
      if (name == "C:WRITE.COM" || name == "C:FCBWRITE.COM") continue;
      if (it->is_symlink()) {
        after.push_back(name + "@");
      } else if (it->is_directory()) {
        after.push_back(name + "\\");
      } else {
        std::ifstream in(it->path(), std::ios::binary);
        after.push_back(name + "=" + std::string(std::istreambuf_iterator<char>(in), {}));
      }
    }
    std::vector<std::string> expected = row.after;
    expected.insert(expected.end(), {"C:OUT@", "C:FILE.LNK@", "C:SUB\\"});
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, expected) << row.name;
  }
}

}  // namespace
