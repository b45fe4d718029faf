// The machine of a program run: its set-up from the settings, and the
// settings table.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/terminal/terminal_backend.h"
#include "tests/support/child_run.h"
#include "tests/support/headless_machine.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

class StartMachine : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    dir = make_temp_dir();
    fs::create_directories(dir / "A");
  }
  void TearDown() override { fs::remove_all(dir); }
  platform::Settings headless_settings() const {
    platform::Settings s;
    s.screen = "headless";
    s.drives = "A=" + (dir / "A").string();
    return s;
  }
  std::string write_keys(const std::string& text) const {
    std::ofstream(dir / "keys.txt") << text;
    return (dir / "keys.txt").string();
  }
};

TEST_F(StartMachine, HeadlessRunTakesKeysFromTheScriptAndDumpsEveryFrame) {
  platform::Settings s = headless_settings();
  s.key_script = write_keys("x Alt+X # the end\nEnter\n");
  s.screen_dump = (dir / "screen.txt").string();
  const ChildRun run = run_in_child([&] {
    platform::start_machine(s, "machine_test");
    auto& m = platform::machine();
    std::printf("terminal %d redirected %d\n", m.terminal != nullptr,
                m.redirected_input != nullptr);
    platform::console().write_text("first");
    std::printf("key %04X\n", platform::keyboard().read_key());
    platform::console().write_text(" second");
    std::printf("key %04X\n", platform::keyboard().read_key());
    std::printf("key %04X\n", platform::keyboard().read_key());
    std::fflush(stdout);
    platform::keyboard().read_key();  // used up: ends the run
  });
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output,
            "terminal 0 redirected 0\nkey 2D78\nkey 2D00\nkey 1C0D\n"
            "key script used up; no terminal to read keys from\n"
            "first second\n");
  const std::string dump = read_text(dir / "screen.txt");
  const auto frame1 = dump.find("=== frame 1, cursor 6,1 underline ===\nfirst ");
  const auto frame2 = dump.find("=== frame 2, cursor 13,1 underline ===\nfirst second ");
  EXPECT_NE(frame1, std::string::npos) << dump;
  EXPECT_NE(frame2, std::string::npos) << dump;
  EXPECT_LT(frame1, frame2);
  EXPECT_EQ(dump.find("=== frame 3"), std::string::npos) << "nothing changed after frame 2";
}

TEST_F(StartMachine, DumpFramesHoldTheWholeScreen) {
  platform::Settings s = headless_settings();
  s.screen_dump = (dir / "screen.txt").string();
  const ChildRun run = run_in_child([&] {
    platform::start_machine(s, "machine_test");
    platform::console().set_attribute(0x1E);
    platform::console().write_text("hi");
    platform::end_program(0);  // the end shows the last frame too
  });
  EXPECT_EQ(run.status, 0);
  std::istringstream lines(read_text(dir / "screen.txt"));
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  ASSERT_EQ(got.size(), 51u);  // separator, 25 rows of text, 25 of attributes
  EXPECT_EQ(got[1].substr(0, 3), "hi ");
  EXPECT_EQ(got[26].substr(0, 6), "1E1E07");
}

TEST_F(StartMachine, BadSettingsEndWithAMessageAndStatusOne) {
  struct Case {
    const char* what;
    std::function<void(platform::Settings&)> change;
    const char* message;
  };
  const Case cases[] = {
      {"unknown key name", [&](platform::Settings& s) { s.key_script = write_keys("Enter\nBogus"); },
       "machine_test: .*keys.txt: key script line 2: unknown key name \"Bogus\""},
      {"missing key script",
       [&](platform::Settings& s) { s.key_script = (dir / "missing.txt").string(); },
       "cannot read the key script .*missing.txt"},
      {"dump file in a missing directory",
       [&](platform::Settings& s) { s.screen_dump = (dir / "no" / "screen.txt").string(); },
       "cannot write the screen dump"},
  };
  for (const Case& c : cases) {
    platform::Settings s = headless_settings();
    c.change(s);
    EXPECT_EXIT(platform::start_machine(s, "/bin/machine_test"), ::testing::ExitedWithCode(1),
                c.message)
        << c.what;
  }
}

TEST_F(StartMachine, KeyScriptsAreBoundedRegularFiles) {
  struct Case {
    const char* what;
    std::function<std::string()> make;  // the key script's path
    const char* message;
  };
  const Case cases[] = {
      {"a directory", [&] { return dir.string(); },
       "cannot read the key script .*: Is a directory"},
      {"a device that never ends", [] { return std::string("/dev/zero"); },
       "cannot read the key script /dev/zero: not a regular file"},
      {"a named pipe with no writer",
       [&] {
         const fs::path fifo = dir / "keys.fifo";
         mkfifo(fifo.c_str(), 0600);
         return fifo.string();
       },
       "cannot read the key script .*keys.fifo: not a regular file"},
      {"a link that leads to itself",
       [&] {
         const fs::path loop = dir / "loop.txt";
         fs::create_symlink(loop, loop);
         return loop.string();
       },
       "cannot read the key script .*loop.txt: Too many levels of symbolic links"},
      {"one byte over 16 MiB",
       [&] {
         const fs::path big = dir / "big.txt";
         std::ofstream(big) << "Enter ";
         fs::resize_file(big, platform::key_script_max_bytes + 1);  // sparse
         return big.string();
       },
       "key script .*big.txt is larger than 16 MiB"},
  };
  for (const Case& c : cases) {
    platform::Settings s = headless_settings();
    s.key_script = c.make();
    EXPECT_EXIT(platform::start_machine(s, "machine_test"), ::testing::ExitedWithCode(1),
                c.message)
        << c.what;
  }
}

TEST_F(StartMachine, AnUnreadableKeyScriptGivesTheReason) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  platform::Settings s = headless_settings();
  s.key_script = write_keys("Enter");
  fs::permissions(s.key_script, fs::perms::none);
  EXPECT_EXIT(platform::start_machine(s, "machine_test"), ::testing::ExitedWithCode(1),
              "cannot read the key script .*keys.txt: Permission denied");
}

TEST_F(StartMachine, AKeyScriptOfExactly16MiBIsRead) {
  // Blanks up to the limit, the last key in its final bytes.
  const fs::path path = dir / "full.txt";
  {
    std::ofstream out(path, std::ios::binary);
    const std::string blanks(platform::key_script_max_bytes - 3, ' ');
    out << blanks << "Esc";
  }
  ASSERT_EQ(fs::file_size(path), platform::key_script_max_bytes);
  const auto script = platform::load_key_script(path.string());
  EXPECT_TRUE(script) << script.error;
  EXPECT_EQ(*script, std::vector<std::uint16_t>{platform::key::esc});
}

TEST_F(StartMachine, UsedUpKeysSayWhereKeysComeFrom) {
  struct Case {
    const char* what;
    bool scripted;
    std::string message;
  };
  const Case cases[] = {
      {"key script", true, "key script used up; no terminal to read keys from\n"},
      {"piped standard input, no key script", false,
       "no keys to read: there is no terminal and no key script, and standard input (a pipe "
       "or file) gives only the answers a program reads as text; put the keys in a key "
       "script and name it in WINLIB_KEYS\n"},
  };
  for (const Case& c : cases) {
    platform::Settings s = headless_settings();
    if (c.scripted) s.key_script = write_keys("");
    const ChildRun run = run_in_child([&] {
      read_from_open_pipe("C\n");
      platform::start_machine(s, "machine_test");
      platform::keyboard().read_key();
    });
    EXPECT_EQ(run.status, 2) << c.what;
    EXPECT_EQ(run.output, c.message) << c.what;
  }
}

TEST_F(StartMachine, AHeadlessRunThatFailsLeavesItsTextOnStandardError) {
  struct Case {
    const char* what;
    bool dump;
    int status;
    std::string output;
  };
  const Case cases[] = {
      {"failure, no screen dump", false, 1, "Install.sys file not found!\n"},
      // The dump records the screen; the message still goes where scripts look.
      {"failure recorded in the screen dump", true, 1, "Install.sys file not found!\n"},
      {"a normal end", false, 0, ""},
      {"an end by a signal", false, 128 + SIGTERM, ""},
  };
  for (const Case& c : cases) {
    platform::Settings s = headless_settings();
    if (c.dump) s.screen_dump = (dir / "screen.txt").string();
    const ChildRun run = run_in_child([&] {
      platform::start_machine(s, "machine_test");
      platform::console().write_text("Install.sys file not found!\r\n");
      platform::end_program(c.status);
    });
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_EQ(run.output, c.output) << c.what;
  }
}

TEST_F(StartMachine, MalformedDriveMapEndsWithStatusOne) {
  platform::Settings s = headless_settings();
  s.drives = "A";
  EXPECT_EXIT(platform::start_machine(s, "machine_test"), ::testing::ExitedWithCode(1),
              "machine_test: ");
}

TEST_F(StartMachine, WithoutAKeyScriptARedirectedStandardInputIsRead) {
  const ChildRun run = run_in_child([&] {
    std::FILE* in = std::fopen((dir / "keys.txt").c_str(), "w");
    std::fputs(" b\n", in);
    std::fclose(in);
    if (std::freopen((dir / "keys.txt").c_str(), "r", stdin) == nullptr) std::exit(99);
    platform::start_machine(headless_settings(), "machine_test");
    char out[2];
    const int r = platform::scan_one_char(out);
    std::printf("%d %c %d\n", r, out[0], platform::scan_one_char(out));
    platform::end_program(0);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "1 b -1\n");
}

TEST_F(StartMachine, CommandsRunOnTheMachinesOwnScreenAndDrives) {
  // A host program on drive A that leaves a mark in the directory it runs in.
  const fs::path program = dir / "A" / "mark";
  std::ofstream(program) << "#!/bin/sh\necho marked > mark.txt\n";
  fs::permissions(program, fs::perms::owner_all);
  const ChildRun run = run_in_child([&] {
    platform::start_machine(headless_settings(), "machine_test");
    auto& console = platform::console();
    const int echo = platform::run_command("ECHO hello");
    const int mark = platform::run_command("MARK");
    const int missing = platform::run_command("NOSUCHPROGRAM");
    std::printf("%d %d %d\n", echo, mark, missing != 0);
    for (int y = 1; y <= 2; ++y) std::printf("[%s]\n", trimmed_row(console, y).c_str());
    std::fflush(stdout);
    std::_Exit(0);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "0 0 1\n[hello]\n[Bad command or file name]\n");
  EXPECT_EQ(read_text(dir / "A" / "mark.txt"), "marked\n");
}

struct EnvironmentCase {
  const char* screen;  // nullptr: unset
  bool headless;
};

TEST(SettingsFromEnvironment, ReadsThePlatformVariables) {
  const EnvironmentCase cases[] = {{nullptr, false}, {"terminal", false}, {"headless", true}};
  for (const EnvironmentCase& c : cases) {
    const ChildRun run = run_in_child([&] {
      setenv("WINLIB_DRIVES", "A=/tmp", 1);
      setenv("WINLIB_KEYS", "/tmp/k.txt", 1);
      setenv("WINLIB_SCREEN_DUMP", "/tmp/d.txt", 1);
      if (c.screen != nullptr) {
        setenv("WINLIB_SCREEN", c.screen, 1);
      } else {
        unsetenv("WINLIB_SCREEN");
      }
      const platform::Settings s = platform::Settings::from_environment();
      std::printf("%s|%s|%s|%d\n", s.drives.c_str(), s.key_script.c_str(),
                  s.screen_dump.c_str(), s.headless());
      std::exit(0);
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, std::string("A=/tmp|/tmp/k.txt|/tmp/d.txt|") + (c.headless ? "1" : "0") +
                              "\n")
        << (c.screen ? c.screen : "unset");
  }
}

TEST(StartMachineDeathTest, AnUnknownScreenIsABadSetting) {
  EXPECT_EXIT(
      {
        setenv("WINLIB_SCREEN", "headles", 1);
        // Read as it stands; the start says what is wrong with it.
        const platform::Settings s = platform::Settings::from_environment();
        if (s.screen != "headles") std::_Exit(3);
        platform::start_machine(s, "/some/where/platform_tests");
      },
      ::testing::ExitedWithCode(1),
      // Named by the program, as every other message of a bad setting is.
      "^platform_tests: WINLIB_SCREEN must be \"terminal\" or \"headless\", not \"headles\"");
}

// Every row of the settings table is read into its field, and --help lists
// every row with its meaning.
TEST(SettingsTable, EveryRowIsReadAndListed) {
  const ChildRun run = run_in_child([&] {
    for (const platform::Setting& row : platform::settings_table()) {
      setenv(row.variable, (std::string("value of ") + row.variable).c_str(), 1);
    }
    const platform::Settings s = platform::Settings::from_environment();
    for (const platform::Setting& row : platform::settings_table()) {
      if (s.*row.field != std::string("value of ") + row.variable) {
        std::printf("%s not read\n", row.variable);
      }
    }
    platform::print_settings(stdout, platform::settings_table());
    std::fflush(stdout);
    std::_Exit(0);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.find("not read"), std::string::npos) << run.output;
  for (const platform::Setting& row : platform::settings_table()) {
    const std::string first_line = std::string(row.meaning).substr(0, std::string(row.meaning).find('\n'));
    EXPECT_NE(run.output.find(std::string("  ") + row.variable + " "), std::string::npos)
        << row.variable << "\n" << run.output;
    EXPECT_NE(run.output.find(first_line + "\n"), std::string::npos) << run.output;
  }
}

TEST(InstallMachine, NullPutsBackAFreshHeadlessMachine) {
  {
    HeadlessMachine m;
    platform::console().write_text("old");
    EXPECT_EQ(trimmed_row(platform::console(), 1), "old");
  }
  platform::install_machine(nullptr);
  EXPECT_EQ(platform::machine().terminal, nullptr);
  EXPECT_EQ(platform::machine().headless_display, nullptr);
  EXPECT_EQ(trimmed_row(platform::console(), 1), "");
  EXPECT_FALSE(platform::keyboard().key_waiting());
}

}  // namespace
