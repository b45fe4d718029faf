// The command interpreter: internal commands on the emulated screen, drive
// switching, and host programs found as DOS finds them and run with host
// paths for their DOS-path arguments, their exit status coming back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/dos_testing.h"
#include "platform/shell/command_interpreter.h"
#include "platform/machine/machine.h"
#include "tests/support/headless_machine.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HeadlessMachine;

const fs::path fixtures = fs::path(WINLIB_SOURCE_DIR) / "tests" / "fixtures";

// Installs a fixture program at a place below a drive, executable.
void install_program(const HeadlessMachine& m, char drive, const std::string& relative,
                     const fs::path& source) {
  const fs::path target = m.dir(drive) / relative;
  fs::create_directories(target.parent_path());
  fs::copy_file(source, target, fs::copy_options::overwrite_existing);
  fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

std::string trimmed_row(platform::Console& console, int y) {
  std::string row = console.row_text(y);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

std::vector<std::string> lines_of(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(CommandLine, SplitsAtBlanksAndTabsWithQuotesKeepingBlanks) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"COPY A:\\PROG\\*.* C:\\DEMO\\", {"COPY", "A:\\PROG\\*.*", "C:\\DEMO\\"}},
      {"  cls  ", {"cls"}},
      {"a\tb \t c", {"a", "b", "c"}},
      {"run \"two words\" x", {"run", "two words", "x"}},
      {"say a\"b c\"d", {"say", "ab cd"}},
      {"open \"unclosed quote", {"open", "unclosed quote"}},
      {"\"\"", {""}},
      {"", {}},
  };
  for (const Case& k : cases) EXPECT_EQ(platform::split_command_line(k.line), k.words) << k.line;
}

TEST(CommandLine, RedirectionsAreTakenOutWhereverTheyStand) {
  struct Row {
    const char* line;
    std::vector<std::string> words;  // of the command left
    const char* input;
    const char* output;
    bool append;
    bool pipe;
    bool missing_name;
  } rows[] = {
      {"ECHO a>b", {"ECHO", "a"}, "", "b", false, false, false},
      {"ECHO a > C:\\LOG.TXT", {"ECHO", "a"}, "", "C:\\LOG.TXT", false, false, false},
      {">out ECHO first", {"ECHO", "first"}, "", "out", false, false, false},
      {"PROG <in >>log x", {"PROG", "x"}, "in", "log", true, false, false},
      {"PROG > one > two", {"PROG"}, "", "two", false, false, false},
      {"ECHO \"a>b\" c", {"ECHO", "a>b", "c"}, "", "", false, false, false},
      {"ECHO x >\"my file\" y", {"ECHO", "x", "y"}, "", "my file", false, false, false},
      {"TYPE A | MORE", {"TYPE", "A", "MORE"}, "", "", false, true, false},
      {"ECHO x >", {"ECHO", "x"}, "", "", false, false, true},
      {"ECHO x >>< y", {"ECHO", "x"}, "y", "", true, false, true},
  };
  for (const Row& r : rows) {
    const platform::Redirection got = platform::parse_redirection(r.line);
    EXPECT_EQ(platform::split_command_line(got.command), r.words) << r.line;
    EXPECT_EQ(got.input, r.input) << r.line;
    EXPECT_EQ(got.output, r.output) << r.line;
    EXPECT_EQ(got.append, r.append) << r.line;
    EXPECT_EQ(got.pipe, r.pipe) << r.line;
    EXPECT_EQ(got.missing_name, r.missing_name) << r.line;
  }
}

TEST(CommandInterpreter, ClsClearsTheEmulatedScreen) {
  HeadlessMachine m;
  platform::Console& console = m.console();
  console.set_attribute(0x1E);
  console.move_cursor(10, 5);
  console.write_text("some text");
  for (const char* line : {"CLS", "cls", "  Cls  ", "@cls"}) {
    console.move_cursor(3, 3);
    console.write_text("x");
    EXPECT_EQ(platform::run_command(line), 0) << line;
    EXPECT_EQ(trimmed_row(console, 3), "") << line;
    EXPECT_EQ(trimmed_row(console, 5), "") << line;
    EXPECT_EQ(console.attr_at(10, 5), 0x07) << line;
    EXPECT_EQ(console.cursor_x(), 1) << line;
    EXPECT_EQ(console.cursor_y(), 1) << line;
  }
}

// A program's text window and colour are its own: the commands it runs
// write over the whole screen in grey on black from where the cursor is,
// and the program has its window and colour back afterwards.
TEST(CommandInterpreter, CommandsWriteOverTheWholeScreenWhateverWindowTheProgramSet) {
  HeadlessMachine m;
  platform::Console& console = m.console();
  console.set_window(platform::Rect{34, 10, 43, 12});
  console.set_attribute(0x4E);
  EXPECT_EQ(platform::run_command("cls"), 0);
  EXPECT_EQ(platform::run_command("ECHO one line wider than the window"), 0);
  EXPECT_EQ(platform::run_command("ECHO and the next"), 0);
  EXPECT_EQ(trimmed_row(console, 1), "one line wider than the window");
  EXPECT_EQ(trimmed_row(console, 2), "and the next");
  EXPECT_EQ(console.attr_at(1, 1), 0x07);
  EXPECT_EQ(console.attr_at(30, 1), 0x07);
  EXPECT_EQ(console.window(), (platform::Rect{34, 10, 43, 12}));
  EXPECT_EQ(console.attribute(), 0x4E);
  // Output that starts inside the window runs on to the screen's edge.
  console.move_cursor(1, 1);
  EXPECT_EQ(platform::run_command("ECHO from the window"), 0);
  EXPECT_EQ(trimmed_row(console, 10).substr(33), "from the window");
}

TEST(CommandInterpreter, EchoWritesOnTheScreenAndRemDoesNothing) {
  struct Case {
    std::vector<const char*> lines;
    std::vector<std::string> rows;  // rows 1.. after the lines ran
  } cases[] = {
      {{"ECHO hello  world"}, {"hello  world", ""}},
      {{"echo."}, {"", ""}},
      {{"ECHO Done.", "echo again"}, {"Done.", "again", ""}},
      {{"ECHO"}, {"ECHO is on"}},
      {{"ECHO OFF", "ECHO", "echo on", "echo"}, {"ECHO is off", "ECHO is on", ""}},
      {{"REM nothing to see", "rem"}, {""}},
  };
  for (const Case& k : cases) {
    HeadlessMachine m;
    m.console().clear_screen();
    for (const char* line : k.lines) EXPECT_EQ(platform::run_command(line), 0) << line;
    for (std::size_t i = 0; i < k.rows.size(); ++i)
      EXPECT_EQ(trimmed_row(m.console(), static_cast<int>(i) + 1), k.rows[i])
          << k.lines.front() << ", row " << i + 1;
  }
}

TEST(CommandInterpreter, SwitchesToAMappedDriveOnly) {
  HeadlessMachine m({'A', 'C'}, 'A');
  m.console().clear_screen();
  EXPECT_EQ(platform::run_command("c:"), 0);
  EXPECT_EQ(platform::dos().current_drive(), 2);
  EXPECT_EQ(platform::run_command("Q:"), 1);
  EXPECT_EQ(platform::dos().current_drive(), 2);
  EXPECT_EQ(trimmed_row(m.console(), 1), "Invalid drive");
}

TEST(CommandInterpreter, AHostProgramGetsHostPathsForItsDosPathArgumentsAndRunsInTheDosDirectory) {
  HeadlessMachine m({'A', 'C'}, 'C');
  install_program(m, 'C', "Tools/record", fixtures / "record_args.sh");
  m.write_file('A', "data/file.txt", "");
  fs::create_directories(m.dir('C') / "Demo" / "sub");
  ASSERT_EQ(platform::dos().change_directory("C:\\DEMO").error, 0);
  const int status = platform::run_command(
      "C:\\TOOLS\\RECORD A:\\DATA\\FILE.TXT /S plain C:\\DEMO\\ sub\\new.txt a:\\prog\\*.* "
      "c: \"two words\" $HOME;touch");
  EXPECT_EQ(status, 0);
  const fs::path demo = fs::canonical(m.dir('C') / "Demo");
  const std::vector<std::string> expected = {
      demo.string(),
      (m.dir('A') / "data" / "file.txt").string(),
      "/S",
      "plain",
      (m.dir('C') / "Demo").string() + "/",
      (m.dir('C') / "Demo" / "sub" / "new.txt").string(),
      (m.dir('A') / "prog" / "*.*").string(),
      (m.dir('C') / "Demo").string(),
      "two words",
      "$HOME;touch",
  };
  EXPECT_EQ(lines_of(m.dir('C') / "Demo" / "args.out"), expected);
  EXPECT_FALSE(fs::exists(m.dir('C') / "Demo" / "touch"));
}

TEST(CommandInterpreter, ReturnsTheProgramsExitStatus) {
  HeadlessMachine m({'C'}, 'C');
  install_program(m, 'C', "EXITWITH", fixtures / "exit_with.sh");
  struct Case {
    const char* line;
    int status;
  } cases[] = {
      {"EXITWITH 0", 0},
      {"EXITWITH 3", 3},
      {"exitwith 255", 255},
      {"EXITWITH term", 128 + 15},
  };
  for (const Case& k : cases) EXPECT_EQ(platform::run_command(k.line), k.status) << k.line;
}

TEST(CommandInterpreter, FindsAProgramInAnotherCaseAndWithAnAddedExtension) {
  HeadlessMachine m({'A', 'C'}, 'C');
  install_program(m, 'C', "Prog.exe", fixtures / "exit_with.sh");
  install_program(m, 'C', "bin/Tool.Com", fixtures / "exit_with.sh");
  install_program(m, 'A', "Setup.bat", fixtures / "exit_with.sh");
  install_program(m, 'C', "plain", fixtures / "exit_with.sh");
  struct Case {
    const char* line;
    int status;
  } cases[] = {
      {"prog 5", 5},          {"PROG.EXE 6", 6},       {"C:\\PROG 7", 7},
      {"c:\\BIN\\tool 8", 8}, {"bin\\TOOL.COM 9", 9},  {"a:setup 10", 10},
      {"A:\\SETUP.BAT 11", 11}, {"PLAIN 12", 12},
  };
  for (const Case& k : cases) EXPECT_EQ(platform::run_command(k.line), k.status) << k.line;
}

TEST(CommandInterpreter, RunsAHostElfProgram) {
  if (!fs::exists("/bin/true") || !fs::exists("/bin/false")) GTEST_SKIP() << "no /bin/true";
  HeadlessMachine m({'C'}, 'C');
  install_program(m, 'C', "TRUE.EXE", "/bin/true");
  install_program(m, 'C', "false.com", "/bin/false");
  EXPECT_EQ(platform::run_command("true"), 0);
  EXPECT_EQ(platform::run_command("FALSE"), 1);
}

TEST(CommandInterpreter, AProgramThatCannotBeRunIsABadCommand) {
  HeadlessMachine m({'C'}, 'C');
  m.write_file('C', "DATA.EXE", "#!/bin/sh\nexit 0\n");  // no execute bit
  m.write_file('C', "lost.exe", "#!/nonexistent/interpreter\n");
  fs::permissions(m.dir('C') / "lost.exe", fs::perms::owner_all);
  fs::create_directories(m.dir('C') / "folder.exe");
  install_program(m, 'C', "sub/inner", fixtures / "exit_with.sh");
  for (const char* line : {"NOSUCH", "nosuch.exe arg", "DATA", "lost", "FOLDER",
                           "Q:\\PROG", "inner 0", "C:\\SUB\\*", "\"\" x"}) {
    m.console().clear_screen();
    EXPECT_EQ(platform::run_command(line), 1) << line;
    EXPECT_EQ(trimmed_row(m.console(), 1), "Bad command or file name") << line;
    EXPECT_EQ(m.console().cursor_y(), 2) << line;
    EXPECT_EQ(m.console().cursor_x(), 1) << line;
  }
}

// A terminal that records what was done to it.
class RecordingTerminal : public platform::Terminal {
 public:
  void hand_over() override { calls += "hand_over "; }
  void take_back() override { calls += "take_back "; }
  void restore() override { calls += "restore "; }
  std::string calls;
};

TEST(CommandInterpreter, HandsTheTerminalOverWhileAProgramRuns) {
  HeadlessMachine m({'C'}, 'C');
  install_program(m, 'C', "EXITWITH", fixtures / "exit_with.sh");
  RecordingTerminal terminal;
  platform::CommandInterpreter commands(m.console(), platform::dos(), &terminal);
  EXPECT_EQ(commands.run("EXITWITH 4"), 4);
  EXPECT_EQ(terminal.calls, "hand_over take_back ");
  terminal.calls.clear();
  EXPECT_EQ(commands.run("CLS"), 0);
  EXPECT_EQ(commands.run("MISSING"), 1);
  EXPECT_EQ(terminal.calls, "");
}

}  // namespace

namespace {

TEST(CommandInterpreter, RedirectsAProgramsInputAndOutput) {
  HeadlessMachine m({'C'}, 'C');
  install_program(m, 'C', "ECHOIN", fixtures / "echo_input.sh");
  m.write_file('C', "IN.TXT", "from the file\n");
  m.write_file('C', "EMPTY", "");
  m.write_file('C', "BOTH.BAT", "@ECHO first\r\n@ECHOIN second\r\n@ECHO third\r\n");
  m.console().clear_screen();
  EXPECT_EQ(platform::run_command("ECHOIN a C:\\IN.TXT > C:\\OUT.TXT < C:\\IN.TXT"), 0);
  EXPECT_EQ(m.read_file('C', "OUT.TXT"),
            "args: a " + (m.dir('C') / "IN.TXT").string() + "\nfrom the file\n");
  EXPECT_EQ(platform::run_command("ECHOIN fail >>C:\\OUT.TXT <C:\\EMPTY"), 3);
  EXPECT_EQ(m.read_file('C', "OUT.TXT"),
            "args: a " + (m.dir('C') / "IN.TXT").string() + "\nfrom the file\nargs: fail\n");
  // The lines the interpreter writes and the program's own stay in order.
  EXPECT_EQ(platform::run_command("BOTH > C:\\ORDER.TXT < C:\\EMPTY"), 0);
  EXPECT_EQ(m.read_file('C', "ORDER.TXT"), "first\r\nargs: second\nthird\r\n");
  EXPECT_EQ(trimmed_row(m.console(), 1), "");
}

// NUL, and a file on a drive that counts the bytes written, have no host
// descriptor of their own: the program writes to a temporary file that goes
// on to them after it.
TEST(CommandInterpreter, RedirectsAProgramToStreamsWithoutADescriptor) {
  HeadlessMachine m({'C'}, 'C');
  install_program(m, 'C', "ECHOIN", fixtures / "echo_input.sh");
  m.write_file('C', "IN.TXT", "typed\n");
  m.console().clear_screen();
  EXPECT_EQ(platform::run_command("ECHOIN a > NUL < C:\\IN.TXT"), 0);
  EXPECT_EQ(platform::run_command("ECHOIN b < NUL > C:\\OUT.TXT"), 0);
  EXPECT_EQ(m.read_file('C', "OUT.TXT"), "args: b\n");
  platform::dos_testing::set_write_room(platform::dos(), 2, 100);
  EXPECT_EQ(platform::run_command("ECHOIN c > C:\\ROOM.TXT < C:\\IN.TXT"), 0);
  EXPECT_EQ(m.read_file('C', "ROOM.TXT"), "args: c\ntyped\n");
  platform::dos_testing::set_write_room(platform::dos(), 2, 3);
  EXPECT_EQ(platform::run_command("ECHOIN d > C:\\FULL.TXT < NUL"), 1);
  EXPECT_EQ(trimmed_row(m.console(), 1), "Insufficient disk space");
}

}  // namespace
