// The DOS test programs on our emulated PC against Debian's packaged PC
// emulator (dosbox), where it is installed: one batch file runs every case
// with its output redirected to a file and writes its exit code to another
// through an IF ERRORLEVEL chain; both sides run the same batch file on the
// same drive C: and must leave the same files with the same bytes.
//
// Left out: UNPACK's whole run and CTRLC (they read keys, and a headless
// dosbox has none), SPIN (never ends), UNSERVED, EXTENDR and TSR (our
// refusals are our own answers, not DOS's), RUNBAT (it starts
// C:\COMMAND.COM, which dosbox keeps on its own drive Z:), TONES (sound),
// CLOCK (dosbox keeps no real-time clock a program sets, and takes 30
// February for a date) and LOADER (dosbox answers a load without running
// with the carry set, and ends the loader with the child it started).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "tests/support/dos_test_programs.h"
#include "tests/support/headless_machine.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

struct Case {
  const char* tag;   // names its OUT\tag.TXT (output) and OUT\tag.ERR (exit code)
  const char* line;  // the command line run in C:\ .
};

const std::vector<Case> cases = {
    {"HELLO", "HELLO"},                      // 09h output, exit 3
    {"FILES", "FILES"},                      // the handle calls and their error codes
    {"XFER", "XFER"},                        // reads and writes: registers kept
    {"COLOURS", "COLOURS"},                  // MZ .EXE, video memory only, exit 5
    {"WRITE", "WRITE NEW.TXT"},              // creates a file
    {"WRITENUL", "WRITE NUL"},               // a device name
    {"NOFOLDER", "WRITE NOPE\\X.TXT"},       // path not found: 3
    {"HASFILE", "WRITE DEMO\\OLD.TXT"},      // an existing file truncated
    {"USAGE", "UNPACK ONLY.ARC"},            // a C program's arguments checked
    {"NOARC", "UNPACK MISSING.ARC C:\\"},    // a file it cannot open
    {"SETUPINF", "SETUPINF C:\\DEMO\\"},     // the sample disk's program
    {"NOTAIL", "SETUPINF"},                  // no argument: the current folder
    {"FCB", "FCB"},                          // the FCB file calls and their answers
    {"FCBWRITE", "FCBWRITE FCBNEW.TXT"},     // the PSP's parsed FCB, a new file
    {"FCBNUL", "FCBWRITE NUL"},              // a device through an FCB
    {"FCBREN", "FCBREN FCBNEW.TXT FCBREN.TXT"},  // the PSP's two FCBs as a rename
};

void write(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// Where dosbox's DOS answers otherwise than DOS documents it, a line of a
// case's output: what dosbox prints there (checked, so that a dosbox that
// changes says so) is taken as ours before the outputs are compared. Our
// answer on that line is checked by the tests of the programs themselves.
struct Departure {
  const char* tag;
  std::size_t line;  // 1 = the first
  const char* theirs;
  const char* why;
};
const std::vector<Departure> departures = {
    {"FCB", 19, "4", "a block read ending in a partial record counts it once (CX = 3), as the "
                     "random record it leaves (3) does in dosbox too"},
    {"FCB", 28, "64", "a block write of no records sets the FCB's file size to the new length"},
    {"FCB", 36, "0", "a found FCB is the drive and the directory entry, its size at DTA+1Dh"},
    {"FCB", 46, "           ", "the entry . has the name \".\" padded, as a directory holds it"},
    {"FCB", 47, "        .  ", "the entry .. likewise"},
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
    out.push_back(text.substr(from, at - from));
  if (from < text.size()) out.push_back(text.substr(from));
  return out;
}

// Puts our line in the place of each of dosbox's departures.
void take_departures(const fs::path& theirs_c, const fs::path& ours_c) {
  for (const Departure& d : departures) {
    const fs::path file = fs::path("OUT") / (std::string(d.tag) + ".TXT");
    std::vector<std::string> theirs = lines_of(testing_support::read_text(theirs_c / file));
    const std::vector<std::string> ours = lines_of(testing_support::read_text(ours_c / file));
    ASSERT_GE(theirs.size(), d.line) << d.tag;
    ASSERT_GE(ours.size(), d.line) << d.tag;
    EXPECT_EQ(theirs[d.line - 1], d.theirs) << d.tag << " line " << d.line << ": " << d.why;
    theirs[d.line - 1] = ours[d.line - 1];
    std::string text;
    for (const std::string& line : theirs) text += line + "\r\n";
    write(theirs_c / file, text);
  }
}

std::string dosbox_path() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/usr/games"}) {
    const fs::path p = fs::path(dir) / "dosbox";
    if (fs::exists(p)) return p;
  }
  return {};
}

// The batch file: each case's output into OUT\tag.TXT, then its exit code
// into OUT\tag.ERR, exactly one line of the chain matching. The chain
// appends: DOS opens a line's redirection before IF decides, so ">" would
// empty the file on every line that does not match; no blank before the
// ">>", which DOS would keep in ECHO's text and dosbox drops.
std::string batch_file() {
  std::string b = "@ECHO OFF\r\n";
  for (const Case& c : cases) {
    const std::string tag = c.tag;
    b += std::string(c.line) + " > OUT\\" + tag + ".TXT\r\n";
    for (int level = 0; level < 256; ++level) {
      b += "IF ERRORLEVEL " + std::to_string(level);
      if (level < 255) b += " IF NOT ERRORLEVEL " + std::to_string(level + 1);
      b += " ECHO " + std::to_string(level) + ">>OUT\\" + tag + ".ERR\r\n";
    }
  }
  return b;
}

// Drive C: as both sides start it.
void lay_out(const fs::path& c) {
  for (const char* name : {"HELLO.COM", "FILES.COM", "COLOURS.EXE", "WRITE.COM", "UNPACK.COM",
                           "SETUPINF.COM", "FCB.COM", "FCBWRITE.COM",
                           "FCBREN.COM", "XFER.COM"}) {
    write(c / name, testing_support::dos_test_program(name));
  }
  fs::create_directory(c / "OUT");
  fs::create_directory(c / "DEMO");
  write(c / "DEMO" / "OLD.TXT", "old text, longer than one byte\r\n");
  write(c / "IN.TXT", "abc");
  write(c / "RUNALL.BAT", batch_file());
}

// Every entry below c: "NAME=bytes" for a file, "NAME\" for a folder, names
// in upper case (DOS names have no case; each side spells new names its way).
std::vector<std::string> entries(const fs::path& c) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(c)) {
    std::string name = e.path().lexically_relative(c).string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char ch) { return ch == '/' ? '\\' : static_cast<char>(std::toupper(ch)); });
    out.push_back(e.is_directory() ? name + "\\" : name + "=" + testing_support::read_text(e.path()));
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(DosProgramsAgainstDosbox, SameOutputExitCodesAndFiles) {
  const std::string dosbox = dosbox_path();
  if (dosbox.empty()) GTEST_SKIP() << "dosbox is not installed (Debian package dosbox)";

  // dosbox: C: is a fresh folder, its home (where it keeps its own settings)
  // another; no sound, no network, no window; ended after 30 s at most.
  testing_support::TempTree box("dosbox-run");
  ASSERT_FALSE(box.root().empty());
  const fs::path box_c = box / "C";
  fs::create_directory(box_c);
  lay_out(box_c);
  const fs::path conf = box / "run.conf";
  write(conf,
        "[dosbox]\nmemsize=16\n[cpu]\ncycles=max\n[mixer]\nnosound=true\n"
        "[midi]\nmpu401=none\nmididevice=none\n[sblaster]\nsbtype=none\noplmode=none\n"
        "[gus]\ngus=false\n[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
        "[joystick]\njoysticktype=none\n[serial]\nserial1=disabled\nserial2=disabled\n"
        "serial3=disabled\nserial4=disabled\n[dos]\nxms=false\nems=false\numb=false\n"
        "keyboardlayout=none\n[ipx]\nipx=false\n[autoexec]\n");
  const testing_support::ProgramRun run = testing_support::run_program(
      dosbox,
      {"-conf", conf.string(), "-c", "mount c \"" + box_c.string() + "\"", "-c", "c:", "-c",
       "call RUNALL.BAT", "-c", "exit"},
      box.root(),
      {{"HOME", box.root().string()}, {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}},
      "", 30);
  ASSERT_EQ(run.status, 0) << run.output;

  testing_support::HeadlessMachine m({'C'}, 'C');
  lay_out(m.dir('C'));
  platform::run_command("RUNALL");

  take_departures(box_c, m.dir('C'));
  const std::vector<std::string> theirs = entries(box_c);
  const std::vector<std::string> ours = entries(m.dir('C'));
  // Each case's own files first, so that a difference names its case.
  for (const Case& c : cases) {
    for (const char* ext : {".TXT", ".ERR"}) {
      const std::string name = std::string("OUT\\") + c.tag + ext + "=";
      auto find = [&](const std::vector<std::string>& v) {
        auto it = std::find_if(v.begin(), v.end(), [&](const std::string& e) { return e.rfind(name, 0) == 0; });
        return it == v.end() ? std::string("(missing)") : *it;
      };
      EXPECT_EQ(find(ours), find(theirs)) << c.line;
    }
  }
  EXPECT_EQ(ours, theirs);
}

}  // namespace
