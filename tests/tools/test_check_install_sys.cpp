// The install script check on broken scripts of our own, on a clean one and
// on the sample disk, and the program's output and exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"
#include "tools/script_check.h"

namespace {

namespace fs = std::filesystem;
using script_check::Finding;
using script_check::Severity;
using testing_support::TempTree;

// A script without a fault, and the files it names, on the disk.
const std::vector<std::string> clean_lines = {
    "Demo Suite 2.1",                                // 1
    "<<INFOFILE>><1><About this package><README.TXT>",  // 2
    "<<MENU>>",                                      // 3
    "Full installation",                             // 4
    "<<PATH>><1>",                                   // 5
    "DEMO",                                          // 6
    "DATA",                                          // 7
    "<<LABLE>><1>",                                  // 8
    "Program directory",                             // 9
    "Data directory",                                // 10
    "<<COMAND>><1><1>",                              // 11
    "<COPY A:\\PROG\\*.*><>",                        // 12
    "<<DFILES>><1><1><0>",                           // 13
    "DEMO.EXE",                                      // 14
    "<<CHILD>><1><1>",                               // 15
    "<A:\\SETUP.EXE><1>",                            // 16
    "<<END>>",                                       // 17
};
const std::vector<std::string> disk_files = {"README.TXT", "PROG/DEMO.EXE", "SETUP.EXE"};

std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& line : lines) s += line + "\r\n";
  return s;
}

// The clean script with line `number` (from 1) replaced by `lines`.
std::vector<std::string> replaced(std::size_t number, const std::vector<std::string>& lines) {
  std::vector<std::string> out = clean_lines;
  out.erase(out.begin() + static_cast<long>(number - 1));
  out.insert(out.begin() + static_cast<long>(number - 1), lines.begin(), lines.end());
  return out;
}

std::vector<std::string> repeated(const std::string& prefix, int count) {
  std::vector<std::string> out;
  for (int i = 1; i <= count; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void write_disk(const fs::path& dir, const std::string& script,
                const std::vector<std::string>& files = disk_files) {
  fs::create_directories(dir);
  std::ofstream(dir / "install.sys", std::ios::binary) << script;
  for (const std::string& f : files) {
    fs::create_directories((dir / f).parent_path());
    std::ofstream(dir / f) << "x";
  }
}

std::string listed(const std::vector<Finding>& findings) {
  std::string s;
  for (const Finding& f : findings) s += "\n  " + script_check::format_finding("install.sys", f);
  return s.empty() ? " (none)" : s;
}

TEST(CheckInstallScript, CleanScriptHasNoFinding) {
  TempTree disk("check");
  write_disk(disk.root(), crlf(clean_lines));
  const auto findings = script_check::check_install_script(disk.root().string());
  EXPECT_TRUE(findings.empty()) << listed(findings);
}

// Bytes above 127 that are no UTF-8 are the code page's own characters, as
// the installer shows them: no finding.
TEST(CheckInstallScript, CodePageTextHasNoFinding) {
  TempTree disk("check");
  write_disk(disk.root(), crlf(replaced(4, {"Caf\x82 edition \xC9\xCD\xBB"})));
  const auto findings = script_check::check_install_script(disk.root().string());
  EXPECT_TRUE(findings.empty()) << listed(findings);
}

TEST(CheckInstallScript, SampleDiskPassesClean) {
  const auto findings =
      script_check::check_install_script(std::string(WINLIB_SOURCE_DIR) + "/examples/disk");
  EXPECT_TRUE(findings.empty()) << listed(findings);
}

TEST(CheckInstallScript, NothingIsClaimedOfWhatTheInstallerCannotRead) {
  // The menu and paths stand after the refused line: no finding about them.
  TempTree disk("check");
  write_disk(disk.root(), "Demo\n<<MENU>>\nFull\n<<PATH>><1>\nDEMO\n<<END>>\n");
  const auto findings = script_check::check_install_script(disk.root().string());
  ASSERT_EQ(findings.size(), 1u) << listed(findings);
  EXPECT_EQ(findings[0].line, 1);
}

// The installer drops blanks at the end of a path, before and after its
// final backslash, as DOS drops them from a name.
TEST(CheckInstallScript, PathsEndingInBlanksPassClean) {
  for (const char* path : {"DATA ", "DATA\\ ", "DATA \\", "DATA \\ "}) {
    TempTree disk("check");
    write_disk(disk.root(), crlf(replaced(7, {path})));
    const auto findings = script_check::check_install_script(disk.root().string());
    EXPECT_TRUE(findings.empty()) << "path \"" << path << "\":" << listed(findings);
  }
}

struct BrokenScript {
  const char* name;
  std::string script;
  int line;
  Severity severity;
  const char* text;  // part of the finding's text
  std::vector<std::string> files = disk_files;
};

TEST(CheckInstallScript, BrokenScriptsGiveTheirFinding) {
  const std::string long_name(240, 'X');
  const BrokenScript rows[] = {
      {"LF-only file", "Demo\n<<MENU>>\nFull\n<<END>>\n", 1, Severity::error,
       "LF alone (4 such line ends from here)"},
      {"one LF-only line in a CR LF file",
       "Demo\r\n<<MENU>>\r\nFull\nMore\r\n<<PATH>><1>\r\nX\r\n<<LABLE>><1>\r\nY\r\n<<END>>\r\n",
       3, Severity::error, "reads it and the next line as one"},
      {"CR without LF", crlf(replaced(4, {"Full installation\rX"})), 4, Severity::error,
       "CR without LF"},
      {"last line without CR LF", crlf(clean_lines).substr(0, crlf(clean_lines).size() - 2), 17,
       Severity::error, "last line has no CR LF"},
      {"line over 255 bytes", crlf(replaced(9, {std::string(300, 'L')})), 9, Severity::error,
       "300 bytes long"},
      {"no end marker", crlf(replaced(17, {})), 16, Severity::error, "no end marker"},
      {"no title line", crlf(replaced(1, {})), 1, Severity::error, "title"},
      {"empty script", "", 1, Severity::error, "no title line"},
      {"title holding the end marker", crlf(replaced(1, {"Demo <<END>>"})), 1, Severity::error,
       "must hold no section keyword or end marker"},
      {"header without its field", crlf(replaced(5, {"<<PATH>>"})), 5, Severity::error,
       "no package number"},
      {"header with a field that is no number", crlf(replaced(11, {"<<COMAND>><1><one>"})), 11,
       Severity::error, "path number \"one\" is not a number"},
      {"deinstallation header without a pass", crlf(replaced(13, {"<<DFILES>><1><1>"})), 13,
       Severity::warning, "no pass number"},
      {"package without paths", crlf(replaced(4, {"Full installation", "Minimal"})), 5,
       Severity::error, "package 2 (Minimal) has no <<PATH>> lines"},
      {"labels fewer than paths", crlf(replaced(10, {})), 4, Severity::error,
       "has 2 paths but 1 labels"},
      {"16 menu lines", crlf(replaced(4, repeated("Entry ", 16))), 19, Severity::error,
       "16th menu entry"},
      {"16 path lines over two sections",
       crlf(replaced(7, concat(repeated("D", 9), concat({"<<PATH>><1>"}, repeated("E", 6))))),
       22, Severity::error, "16th path"},
      {"16 label lines", crlf(replaced(10, repeated("Label ", 15))), 24, Severity::error,
       "16th label"},
      {"26 command lines", crlf(replaced(12, repeated("<ECHO ", 26))), 37, Severity::error,
       "26th command"},
      {"command line over 255 with the longest path",
       crlf(replaced(12, {"<ECHO " + long_name + "><ARG>"})), 12, Severity::error,
       "would be 263 characters"},
      {"child call over 255 with the longest path",
       crlf(replaced(16, {"<ECHO " + long_name + "><1>"})), 16, Severity::error,
       "would be 259 characters"},
      {"probe of a path the package lacks",
       crlf(replaced(15, {"<<DFILES>><1><1><1>", "<3><USER.CFG>", "<<CHILD>><1><1>"})), 16,
       Severity::error, "probe path number 3"},
      {"child call with a path the package lacks", crlf(replaced(16, {"<A:\\SETUP.EXE><4>"})),
       16, Severity::error, "path number 4: the package has paths 1 to 2"},
      {"deinstallation pass with a gap",
       crlf(replaced(15, {"<<DFILES>><1><1><2>", "<16><DEMO.CFG>", "<<CHILD>><1><1>"})), 15,
       Severity::error, "has no pass 1 before it"},
      {"second pass-0 section of a path",
       crlf(replaced(15, {"<<DFILES>><1><1><0>", "DEMO.CFG", "<<CHILD>><1><1>"})), 15,
       Severity::warning, "this one never runs"},
      {"information file not on the disk", crlf(clean_lines), 2, Severity::error,
       "information file README.TXT is not on the disk", {"PROG/DEMO.EXE", "SETUP.EXE"}},
      {"disk program not on the disk", crlf(clean_lines), 16, Severity::error,
       "program A:\\SETUP.EXE is not on the disk", {"README.TXT", "PROG/DEMO.EXE"}},
      {"copy source not on the disk", crlf(clean_lines), 12, Severity::error,
       "A:\\PROG\\*.* names nothing on the disk", {"README.TXT", "SETUP.EXE"}},
      {"body line holding <<", crlf(replaced(7, {"DATA <<data files>>"})), 7, Severity::warning,
       "holds \"<<\" but no section keyword"},
      {"keyword in lower case", crlf(replaced(8, {"<<lable>><1>"})), 8, Severity::warning,
       "keywords are upper case"},
      {"label keyword spelled as in English", crlf(replaced(8, {"<<LABEL>><1>"})), 8,
       Severity::warning, "spelled <<LABLE>>"},
      {"command line without its field brackets", crlf(replaced(12, {"COPY A:\\PROG\\*.*"})),
       12, Severity::warning, "the first character, \"C\", is dropped"},
      {"command section for a path the package lacks", crlf(replaced(11, {"<<COMAND>><1><3>"})),
       11, Severity::error, "path 3: the package has paths 1 to 2; this <<COMAND>> section never "
                            "runs, so its files are never installed"},
      {"menu entry in UTF-8", crlf(replaced(4, {"Caf\xC3\xA9 edition"})), 4, Severity::warning,
       "text is UTF-8: the installer shows code page 437, where the line reads "
       "\"Caf\xE2\x94\x9C\xE2\x8C\x90 edition\"; save the line in code page 437 (\xC3\xA9 as "
       "byte 82)"},
      {"UTF-8 with a character code page 437 lacks", crlf(replaced(9, {"Program \xC5\xBE"})), 9,
       Severity::warning, "code page 437 has no \xC5\xBE: write the text without it"},
      {"section for a package the menu lacks",
       crlf(replaced(11, {"<<COMAND>><2><1>"})), 11, Severity::warning,
       "package 2 has no entry in the package menu"},
      {"first path with a drive", crlf(replaced(6, {"C:\\DEMO"})), 6, Severity::error,
       "without a drive"},
      {"pass-0 deletion with a wildcard", crlf(replaced(14, {"*.BAK"})), 14, Severity::error,
       "a deletion takes no wildcards"},
      {"pass-1 deletion with a wildcard",
       crlf(replaced(15, {"<<DFILES>><1><1><1>", "<16><*.CFG>", "<<CHILD>><1><1>"})), 16,
       Severity::error, "a deletion takes no wildcards"},
      // Deletions that leave the package's directories.
      {"pass-0 deletion with ..", crlf(replaced(14, {"..\\.SSH\\ID_RSA"})), 14,
       Severity::warning, "\"..\" in a deletion climbs out of the package's directory"},
      {"pass-0 deletion with .. deeper", crlf(replaced(14, {"SUB\\ ..\\..\\X.CFG"})), 14,
       Severity::warning, "climbs out"},
      {"pass-0 deletion with a drive", crlf(replaced(14, {"C:\\AUTOEXEC.BAT"})), 14,
       Severity::warning, "names a place of its own"},
      {"pass-0 deletion from the root", crlf(replaced(14, {"\\CONFIG.SYS"})), 14,
       Severity::warning, "names a place of its own"},
      {"pass-1 deletion with ..",
       crlf(replaced(15, {"<<DFILES>><1><1><1>", "<16><..\\USER.CFG>", "<<CHILD>><1><1>"})), 16,
       Severity::warning, "climbs out"},
      {"first path two levels deep", crlf(replaced(6, {"APPS\\DEMO"})), 6, Severity::warning,
       "APPS must exist on the destination drive"},
      {"later path inside one that is made after it",
       crlf(replaced(7, {"DATA\\SAMPLES", "DATA"})), 7, Severity::warning,
       "DATA is no earlier path of the package"},
      {"later path inside an earlier one",
       crlf(replaced(7, {"DATA", "DATA\\SAMPLES"})), 8, Severity::warning,
       "the deinstallation removes the directories in path order: DATA"},
      // Blanks are padding to DOS: a name of blanks alone names the directory.
      {"pass-0 deletion of blanks only", crlf(replaced(14, {"   "})), 14, Severity::error,
       "empty file name"},
      {"pass-1 deletion of blanks only",
       crlf(replaced(15, {"<<DFILES>><1><1><1>", "<16><  >", "<<CHILD>><1><1>"})), 16,
       Severity::error, "no file name"},
      {"path with a blank", crlf(replaced(7, {"MY DATA"})), 7, Severity::error,
       "holds \" \", which DOS names cannot hold"},
      {"first path with a >", crlf(replaced(6, {"DEMO>X"})), 6, Severity::error,
       "holds \">\", which DOS names cannot hold"},
  };
  for (const BrokenScript& row : rows) {
    TempTree disk("check");
    write_disk(disk.root(), row.script, row.files);
    const auto findings = script_check::check_install_script(disk.root().string());
    const bool found = std::any_of(findings.begin(), findings.end(), [&](const Finding& f) {
      return f.line == row.line && f.severity == row.severity &&
             f.text.find(row.text) != std::string::npos;
    });
    EXPECT_TRUE(found) << row.name << ": wanted line " << row.line << " "
                       << (row.severity == Severity::error ? "error" : "warning") << " \""
                       << row.text << "\"; got" << listed(findings);
  }
}

TEST(CheckInstallSysProgram, PrintsFindingsForEditorsAndFailsOnErrors) {
  TempTree disk("check");
  write_disk(disk.root(), crlf(replaced(5, {"<<PATH>>"})));
  const auto broken = testing_support::run_program(testing_support::build_program("check-install-sys"),
                                                   {"install.sys"}, disk.root(), {});
  EXPECT_EQ(broken.status, 1) << broken.output;
  EXPECT_NE(broken.output.find("install.sys:5: error: no package number"), std::string::npos)
      << broken.output;

  write_disk(disk.root(), crlf(clean_lines));
  const auto clean = testing_support::run_program(testing_support::build_program("check-install-sys"),
                                                  {disk.root().string()}, "/", {});
  EXPECT_EQ(clean.status, 0) << clean.output;
  EXPECT_EQ(clean.output, "");

  const auto other = testing_support::run_program(testing_support::build_program("check-install-sys"),
                                                  {"setup.sys"}, disk.root(), {});
  EXPECT_EQ(other.status, 2) << other.output;
}

}  // namespace
