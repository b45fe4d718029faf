// The installation dialogue from the mode menu to the result windows, on a
// small package: which steps run for each mode, and the windows that report
// their results.
#include <gtest/gtest.h>

#include "install/install_program.h"
#include "install/installer_steps.h"
#include "platform/dos/dos_testing.h"
#include "tests/install/installer_fixture.h"

namespace {

using namespace install_testing;

std::string script_with(const std::string& command_1, const std::string& child) {
  return crlf({
      "Driver Test",
      "<<INFOFILE>><1><About><INFO1.TXT>",
      "<<INFOFILE>><3><Mode three><INFO3.TXT>",
      "<<MENU>>",
      "Package one",
      "<<PATH>><1>",
      "PKG",
      "DATA",
      "<<LABLE>><1>",
      "Program",
      "Data",
      "<<COMAND>><1><1>",
      command_1,
      "<<COMAND>><1><2>",
      "<REC><two>",
      "<<DFILES>><1><1><0>",
      "A.EXE",
      "<<CHILD>><1><1>",
      child,
      "<<CHILD>><1><2>",
      "<REC removed>",
      "<<END>>",
  });
}

class Driver : public InstallerTest {
 protected:
  Driver() {
    put_programs(disks);
    disks.write_file('A', "INFO1.TXT", "About the package\r\n");
    disks.write_file('A', "INFO3.TXT", "Mode three text\r\n");
    installer::state().install_log = (tree / "install.log").string();
    write_script(script_with("<REC><one>", "<REC><1>"));
  }
  // Runs the dialogue on the keys; the screen as text is kept as each key
  // is asked for.
  void run(const std::vector<std::uint16_t>& codes) {
    screens.clear();
    keys(codes, [&](std::size_t) {
      std::string s;
      for (int y = 1; y <= 25; ++y) s += disks.console().row_text(y) + "\n";
      screens.push_back(s);
    });
    EXPECT_EQ(installer::run_installation(), 1);
    EXPECT_FALSE(platform::keyboard().source().key_waiting()) << "every key was used";
  }
  bool shows(std::size_t key, const std::string& text) {
    return key < screens.size() && screens[key].find(text) != std::string::npos;
  }
  std::string screen(std::size_t key) { return key < screens.size() ? screens[key] : "(none)"; }
  std::vector<std::string> log() { return lines_of(tree / "install.log"); }
  bool logged(const std::string& command) {
    for (const std::string& line : log())
      if (line.find("> " + command + " => ") != std::string::npos) return true;
    return false;
  }

  testing_support::TempTree tree{"install-log"};
  std::vector<std::string> screens;
};

const std::uint16_t space = 0x3920;

TEST_F(Driver, EnterKeepsInstallation) {
  // Mode, the information file, the package, two paths, the question, the
  // success window.
  run({key_enter, key_esc, key_enter, key_enter, key_enter, key_enter, space});
  EXPECT_TRUE(shows(0, "1) Install")) << screen(0);
  EXPECT_TRUE(shows(0, "Default is install"));
  EXPECT_TRUE(shows(1, " About ")) << screen(1);
  EXPECT_TRUE(shows(1, "About the package"));
  EXPECT_TRUE(shows(1, " PgUp/PgDn/Home/End ESC "));
  EXPECT_TRUE(shows(2, " Installation Package ")) << screen(2);
  EXPECT_TRUE(shows(3, " Installation Paths ")) << screen(3);
  EXPECT_TRUE(shows(6, "Installation is complete.")) << screen(6);
  EXPECT_TRUE(shows(6, " HIT ANY KEY "));
  EXPECT_TRUE(logged("REC C:\\PKG\\ one"));
  EXPECT_TRUE(logged("REC C:\\PKG\\DATA\\ two"));
  EXPECT_TRUE(logged("REC C:\\PKG\\")) << "the follow-up call after the success window";
  EXPECT_TRUE(fs::is_directory(c_dir() / "PKG" / "DATA"));
  EXPECT_EQ(platform::dos().current_drive(), 0);
  EXPECT_EQ(platform::dos().current_directory(0).value, "A:\\");
}

TEST_F(Driver, TwoRunsTheDeinstallation) {
  fs::create_directories(c_dir() / "PKG");
  disks.write_file('C', "PKG/A.EXE", "x");
  run(typed("2") + std::vector<std::uint16_t>{key_enter, key_enter, key_enter, key_enter,
                                              key_enter, space});
  EXPECT_TRUE(shows(2, " Deinstallation Package ")) << screen(2);
  EXPECT_TRUE(shows(3, " Deinstallation Paths ")) << screen(3);
  EXPECT_TRUE(shows(5, "Deinstallation paths OK ?")) << screen(5);
  EXPECT_TRUE(shows(6, "Deinstallation is complete.")) << screen(6);
  EXPECT_FALSE(fs::exists(c_dir() / "PKG")) << "A.EXE deleted, the directories removed";
  EXPECT_FALSE(logged("REC C:\\PKG\\ one")) << "no install command";
  EXPECT_TRUE(logged("REC removed"));
}

TEST_F(Driver, ThreeShowsItsInformationFilesThenInstalls) {
  run(typed("3") + std::vector<std::uint16_t>{key_enter, key_esc, key_enter, key_enter, key_enter,
                                              key_enter, space});
  EXPECT_TRUE(shows(2, " Mode three ")) << screen(2);
  EXPECT_TRUE(shows(2, "Mode three text"));
  EXPECT_TRUE(shows(3, " Installation Package ")) << screen(3);
  EXPECT_TRUE(shows(7, "Installation is complete.")) << screen(7);
  EXPECT_TRUE(logged("REC C:\\PKG\\ one"));
}

TEST_F(Driver, EscInThePathsDialogFailsTheInstallation) {
  run({key_enter, key_esc, key_enter, key_esc, space});
  EXPECT_TRUE(shows(4, "Installation error, Installation not complete!")) << screen(4);
  EXPECT_TRUE(log().empty()) << "no command ran";
  EXPECT_FALSE(fs::exists(c_dir() / "PKG"));
}

TEST_F(Driver, MissingInformationFileIsReportedAndTheMenuFollows) {
  fs::remove(a_dir() / "INFO1.TXT");
  run({key_enter, space, key_enter, key_enter, key_enter, key_enter, space});
  EXPECT_TRUE(shows(1, "Read error in info file")) << screen(1);
  EXPECT_TRUE(shows(2, " Installation Package ")) << screen(2);
  EXPECT_TRUE(shows(6, "Installation is complete.")) << screen(6);
}

TEST_F(Driver, FailingCommandShowsTheErrorAndNoFollowUpRuns) {
  write_script(script_with("<FAIL><one>", "<REC><1>"));
  run({key_enter, key_esc, key_enter, key_enter, key_enter, key_enter, space});
  EXPECT_TRUE(shows(6, "Installation error, Installation not complete!")) << screen(6);
  EXPECT_TRUE(logged("FAIL C:\\PKG\\ one"));
  EXPECT_FALSE(logged("REC C:\\PKG\\DATA\\ two"));
  EXPECT_FALSE(logged("REC C:\\PKG\\")) << "no follow-up call";
}

TEST_F(Driver, FailingFollowUpCallOverTheSuccessWindow) {
  write_script(script_with("<REC><one>", "<FAIL><1>"));
  run({key_enter, key_esc, key_enter, key_enter, key_enter, key_enter, space, space});
  EXPECT_TRUE(shows(6, "Installation is complete.")) << screen(6);
  EXPECT_TRUE(shows(7, "Error in child call file FAIL C:\\PKG\\!")) << screen(7);
  EXPECT_TRUE(shows(7, " HIT ANY KEY ")) << "the success window below it";
  EXPECT_EQ(platform::dos().current_drive(), 0);
}

TEST_F(Driver, LongFailedCallIsShownCutWithinTheWindow) {
  const std::string name(200, 'F');
  disks.write_file('A', name, "#!/bin/sh\nexit 1\n");
  write_script(script_with("<REC><one>", "<" + name + "><1>"));
  run({key_enter, key_esc, key_enter, key_enter, key_enter, key_enter, space, space});
  EXPECT_TRUE(shows(7, "Error in child call file " + std::string(32, 'F') + "!")) << screen(7);
}

// Where each window of the dialogue stands, in which frame, colours and
// shadow, and where its text goes: seen at the key the window waits for.
struct WindowRow {
  const char* name;
  std::string command_1, child;  // the script's first install command and follow-up call
  bool info_missing;
  std::vector<std::uint16_t> keys;
  std::size_t at_key;
  int left, top, right, bottom;
  bool double_frame;
  std::uint8_t attr;
  bool shadow;  // two columns at the lower left, dark grey on black
  std::vector<std::pair<std::pair<int, int>, std::string>> texts;  // absolute column, row
};

TEST_F(Driver, WindowsStandWhereTheyBelong) {
  const std::vector<std::uint16_t> install{key_enter, key_esc,   key_enter, key_enter,
                                           key_enter, key_enter, space};
  const std::vector<std::uint16_t> paused_call = install + std::vector<std::uint16_t>{space};
  const WindowRow rows[] = {
      {"mode menu", "<REC><one>", "<REC><1>", false, install, 0, 20, 5, 48, 13, true, 0x1E, true,
       {{{24, 7}, "1) Install"},
        {{24, 8}, "2) Deinstall"},
        {{24, 9}, "Default is install"},
        {{24, 11}, "Choice ?"},
        {{33, 11}, "1"}}},  // the number field at column 14, starting from 1
      {"information file", "<REC><one>", "<REC><1>", false, install, 1, 1, 1, 80, 25, false, 0x1E,
       false, {{{37, 1}, " About "}, {{28, 25}, " PgUp/PgDn/Home/End ESC "}}},
      {"read error in an information file", "<REC><one>", "<REC><1>", true,
       {key_enter, space, key_enter, key_enter, key_enter, key_enter, space}, 1, 10, 10, 70, 12,
       false, 0x4E, true, {{{12, 11}, "Read error in info file"}}},
      {"package menu", "<REC><one>", "<REC><1>", false, install, 2, 10, 5, 70, 9, true, 0x1E, true,
       {{{28, 5}, " Installation Package "},
        {{12, 6}, "1)"},
        {{17, 6}, "Package one"},
        {{35, 8}, "Choice ?"},
        {{45, 8}, "1"}}},  // the number field at column 36
      {"paths dialog", "<REC><one>", "<REC><1>", false, install, 3, 10, 5, 70, 10, true, 0x1E, true,
       {{{29, 5}, " Installation Paths "}, {{12, 6}, "Program"}, {{12, 7}, "Data"}}},
      {"success", "<REC><one>", "<REC><1>", false, install, 6, 25, 10, 55, 14, true, 0x1F, true,
       {{{27, 12}, "Installation is complete."}, {{33, 14}, " HIT ANY KEY "}}},
      {"failure", "<FAIL><one>", "<REC><1>", false, install, 6, 10, 10, 70, 12, false, 0x4E, true,
       {{{12, 11}, "Installation error, Installation not complete!"}}},
      {"working window during a follow-up call", "<REC><one>", "<A:\\WAIT.BAT>", false,
       paused_call, 7, 34, 10, 43, 12, false, 0x4E, true, {{{35, 11}, "WORKING!"}}},
      {"failed follow-up call", "<REC><one>", "<FAIL><1>", false, paused_call, 7, 10, 10, 70, 12,
       false, 0x4E, true, {{{12, 11}, "Error in child call file FAIL C:\\PKG\\!"}}},
  };
  // Waits for a key without a word on the screen.
  disks.write_file('A', "WAIT.BAT", "@PAUSE > NUL\r\n");
  for (const WindowRow& r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove_all(c_dir() / "PKG");
    disks.write_file('A', "INFO1.TXT", "About the package\r\n");
    if (r.info_missing) fs::remove(a_dir() / "INFO1.TXT");
    write_script(script_with(r.command_1, r.child));
    bool looked = false;
    keys(r.keys, [&](std::size_t k) {
      if (k != r.at_key) return;
      looked = true;
      const platform::Console& con = disks.console();
      const std::uint8_t corners[2][4] = {{0xDA, 0xBF, 0xC0, 0xD9}, {0xC9, 0xBB, 0xC8, 0xBC}};
      const auto& c = corners[r.double_frame ? 1 : 0];
      EXPECT_EQ(con.char_at(r.left, r.top), c[0]);
      EXPECT_EQ(con.char_at(r.right, r.top), c[1]);
      EXPECT_EQ(con.char_at(r.left, r.bottom), c[2]);
      EXPECT_EQ(con.char_at(r.right, r.bottom), c[3]);
      EXPECT_EQ(con.attr_at(r.left, r.top), r.attr);
      EXPECT_EQ(con.attr_at(r.right - 1, r.bottom - 1), r.attr) << "inside";
      if (r.shadow) {
        const std::pair<int, int> shade[] = {{r.left - 2, r.top + 1},
                                             {r.left - 1, r.bottom + 1},
                                             {r.left, r.bottom + 1},
                                             {r.right - 2, r.bottom + 1}};
        for (const auto& [x, y] : shade)
          EXPECT_EQ(con.attr_at(x, y), 0x08) << "shadow at " << x << "," << y;
      }
      for (const auto& [at, text] : r.texts)
        EXPECT_EQ(cells(at.first, at.second, text.size()), text)
            << "at " << at.first << "," << at.second;
    });
    EXPECT_EQ(installer::run_installation(), 1);
    EXPECT_TRUE(looked);
    EXPECT_FALSE(platform::keyboard().source().key_waiting()) << "every key was used";
  }
}

// The example script, package 1 on drive C: installed, with its command
// lines and follow-up call as they are run, then deinstalled, where the
// probe of pass 1 finds DATA\DEMO.DAT still there and so keeps DEMO.CFG.
TEST_F(Driver, ExampleScriptInstallsAndDeinstalls) {
  write_script(read_fixture("example.sys"));
  disks.write_file('A', "README.TXT", "About\r\n");
  disks.write_file('A', "PROG/DEMO.EXE", "program");
  disks.write_file('A', "DATA/DEMO.DAT", "data");
  disks.write_file('A', "SETUP.EXE", "#!/bin/sh\necho cfg > \"" + c_dir().string() +
                                         "/DEMO/DEMO.CFG\"\n");
  fs::permissions(a_dir() / "SETUP.EXE", fs::perms::owner_all, fs::perm_options::add);
  const auto commands = [&] { return without_cls(log()); };

  run({key_enter, key_esc, key_enter, key_enter, key_enter, key_enter, space});
  EXPECT_TRUE(shows(1, " About this package ")) << screen(1);
  EXPECT_TRUE(shows(6, "Installation is complete.")) << screen(6);
  EXPECT_EQ(commands(), (std::vector<std::string>{
                            "C:\\> MD C:\\DEMO => 0",
                            "C:\\DEMO> MD DATA => 0",
                            "A:\\> COPY A:\\PROG\\*.* C:\\DEMO\\  => 0",
                            "A:\\> COPY A:\\DATA\\*.* C:\\DEMO\\DATA\\  => 0",
                            "A:\\> A:\\SETUP.EXE C:\\DEMO\\ => 0",
                        }));
  ASSERT_TRUE(fs::exists(c_dir() / "DEMO" / "DEMO.CFG"));

  fs::remove(tree / "install.log");
  run(typed("2") + std::vector<std::uint16_t>{key_enter, key_enter, key_enter, key_enter,
                                              key_enter, space});
  EXPECT_TRUE(shows(6, "Deinstallation is complete.")) << screen(6);
  EXPECT_EQ(commands(), (std::vector<std::string>{
                            "A:\\> DEL C:\\DEMO\\DEMO.EXE => 0",
                            "A:\\> IF EXIST C:\\DEMO\\DATA\\DEMO.DAT => 0",
                            "A:\\> DEL C:\\DEMO\\DATA\\DEMO.DAT => 0",
                            // where the paths dialog left drive C
                            "C:\\DEMO> CD C:\\DEMO => 0",
                            "C:\\DEMO> RD DATA => 0",
                            "C:\\DEMO> CD C:\\ => 0",
                            "C:\\> RD C:\\DEMO => " + std::to_string(ENOTEMPTY),
                        }));
  EXPECT_EQ(testing_support::read_text(c_dir() / "DEMO" / "DEMO.CFG"), "cfg\n");
  EXPECT_FALSE(fs::exists(c_dir() / "DEMO" / "DEMO.EXE"));
  EXPECT_FALSE(fs::exists(c_dir() / "DEMO" / "DATA"));
}

// Follow-up calls that move the current drive and directory: the driver
// goes back to those of the start after its success window.
TEST_F(Driver, StartDriveAndDirectoryComeBackAfterASuccess) {
  fs::create_directories(a_dir() / "SUB");
  ASSERT_EQ(platform::dos().change_directory("A:\\SUB").error, 0);
  installer::set_slot(st().start_directory, "A:\\SUB");
  // The script is read from the current directory.
  disks.write_file('A', "SUB/install.sys",
                   crlf({"T", "<<MENU>>", "P", "<<PATH>><1>", "PKG", "<<CHILD>><1><1>",
                         "<CD A:\\>", "<C:>", "<<END>>"}));
  run({key_enter, key_enter, key_enter, key_enter, space});
  EXPECT_TRUE(shows(4, "Installation is complete.")) << screen(4);
  EXPECT_TRUE(logged("CD A:\\")) << "the calls ran";
  EXPECT_TRUE(logged("C:")) << "the script's lines came from SUB, not A:\\";
  EXPECT_EQ(platform::dos().current_drive(), 0);
  EXPECT_EQ(platform::dos().current_directory(0).value, "A:\\SUB");
}

// A read-only file in the way of a copy: the copy fails, and so does the
// installation; the file keeps what it held.
TEST_F(Driver, ReadOnlyTargetFailsTheCopy) {
  disks.write_file('A', "A.EXE", "new");
  fs::create_directories(c_dir() / "PKG");
  disks.write_file('C', "PKG/A.EXE", "old");
  fs::permissions(c_dir() / "PKG" / "A.EXE", fs::perms::owner_read | fs::perms::group_read);
  write_script(script_with("<COPY A:\\A.EXE>", "<REC><1>"));
  run({key_enter, key_esc, key_enter, key_enter, key_enter, key_enter, space});
  EXPECT_TRUE(shows(6, "Installation error, Installation not complete!")) << screen(6);
  EXPECT_EQ(testing_support::read_text(c_dir() / "PKG" / "A.EXE"), "old");
}

}  // namespace

namespace {

using namespace install_testing;

// Scripts that break the rules: every one ends in a window of the dialogue,
// never in a hang or a read past a buffer.
struct BrokenRow {
  const char* name;
  std::string script;
  std::vector<std::uint16_t> keys;
  std::vector<std::string> shown;  // texts seen at the last key
};

class BrokenScripts : public Driver {};

TEST_F(BrokenScripts, EndInTheDialoguesWindows) {
  const std::vector<std::uint16_t> no_paths{key_enter, key_enter, key_enter, space};
  const std::vector<std::uint16_t> one_path{key_enter, key_enter, key_enter, key_enter, space};
  const std::vector<std::uint16_t> unreadable{key_enter, space, space};
  std::string every_byte = "T\r\n";
  for (int b = 0, n = 0; b < 256; ++b) {
    if (b == '\r') continue;
    every_byte += static_cast<char>(b);
    if (++n % 40 == 0) every_byte += "\r\n";
  }
  every_byte += "\r\n<<END>>\r\n";
  const BrokenRow rows[] = {
      {"every byte value in the lines", every_byte, no_paths, {"Installation is complete."}},
      {"every kind of header without fields, bodies of bare brackets",
       crlf({"T", "<<MENU>>", ">>>", "<", "<>", "<<PATH>>", ">", "<<LABLE>>", "<", "<<COMAND>>",
             "<>", "<<DFILES>>", "<<CHILD>>", ">>", "<<INFOFILE>>", "<<END>>"}),
       no_paths, {"Installation is complete."}},
      {"fields of bracket runs and numbers past 16 bits; a command line without its command "
       "fails as the directory will not run",
       crlf({"T", "<<MENU>>", "P", "<<PATH>>>>>><99999999999>", "HUGE", "<<PATH>><1>>>>><",
             "PKG", "<<COMAND>><1><1>>>>", ">>>>", "<<CHILD>><-99999><1>", "<REC>", "<<END>>"}),
       one_path, {"Installation error, Installation not complete!"}},
      {"a header without its field selects nothing",
       crlf({"T", "<<MENU>>", "P", "<<PATH>>", "PKG", "<<END>>"}), no_paths,
       {"Installation is complete."}},
      {"a field that is no number selects nothing",
       crlf({"T", "<<MENU>>", "P", "<<PATH>><one>", "PKG", "<<END>>"}), no_paths,
       {"Installation is complete."}},
      {"no end marker: the end of the file ends every scan",
       crlf({"T", "<<MENU>>", "P", "<<PATH>><1>", "PKG", "<<COMAND>><1><1>", "<REC><x>"}),
       one_path, {"Installation is complete."}},
      {"a body that runs to the end of the file, its last line unended",
       "T\r\n<<MENU>>\r\nP\r\n<<PATH>><1>\r\nPKG", one_path, {"Installation is complete."}},
      {"a deinstallation section at the end of the file, no end marker",
       "T\r\n<<MENU>>\r\nP\r\n<<PATH>><1>\r\nPKG\r\n<<DFILES>><1><1><0>",
       typed("2") + one_path, {"Deinstallation is complete."}},
      {"LF line ends: no line can be read",
       "T\n<<MENU>>\nP\n<<PATH>><1>\nPKG\n<<END>>\n" + std::string(300, '\n'), unreadable,
       {"Installation error, Installation not complete!"}},
      {"a line past 255 bytes",
       crlf({"T", "<<MENU>>", std::string(300, 'P'), "<<END>>"}), unreadable,
       {"Installation error, Installation not complete!"}},
      {"a command line past 255 characters",
       crlf({"T", "<<MENU>>", "P", "<<PATH>><1>", "PKG", "<<COMAND>><1><1>",
             "<REC><" + std::string(247, 'a') + ">", "<<END>>"}),
       one_path, {"Installation error, Installation not complete!"}},
  };
  for (const BrokenRow& r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove_all(c_dir() / "PKG");
    write_script(r.script);
    run(r.keys);
    for (const std::string& text : r.shown)
      EXPECT_TRUE(shows(r.keys.size() - 1, text)) << screen(r.keys.size() - 1);
    EXPECT_EQ(platform::dos().current_drive(), 0);
  }
}

// A destination too full for the copy: DOS's copy fails, and so does the
// installation; what was on the disk stays.
TEST_F(Driver, FullDestinationFailsTheCopy) {
  disks.write_file('A', "BIG.DAT", std::string(64 * 1024, 'b'));
  fs::create_directories(c_dir() / "PKG");
  disks.write_file('C', "PKG/OLD.DAT", "kept");
  write_script(script_with("<COPY A:\\BIG.DAT>", "<REC><1>"));
  platform::dos_testing::set_free_bytes(platform::dos(), 2, 8 * 1024);
  run({key_enter, key_esc, key_enter, key_enter, key_enter, key_enter, space});
  EXPECT_TRUE(shows(6, "Installation error, Installation not complete!")) << screen(6);
  EXPECT_FALSE(fs::exists(c_dir() / "PKG" / "BIG.DAT")) << "no partial copy left";
  EXPECT_EQ(testing_support::read_text(c_dir() / "PKG" / "OLD.DAT"), "kept");
  EXPECT_FALSE(logged("REC C:\\PKG\\"));
}

}  // namespace
