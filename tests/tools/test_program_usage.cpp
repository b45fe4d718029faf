// --help and --version of the programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using testing_support::build_program;
using testing_support::run_program;

fs::path source_dir() { return WINLIB_SOURCE_DIR; }

struct UsageRow {
  const char* program;
  const char* argument;
  const char* wanted;  // part of the output
};

TEST(ProgramUsage, HelpAndVersionAnswerAndEnd) {
  const std::string version = std::string(") ") + PROJECT_VERSION_TEXT + "\n";
  const UsageRow rows[] = {
      {"install", "--help", "Usage: install [--record FILE]\n"},
      {"install", "--help", "Exit status: 0"},
      {"install", "--help", "WINLIB_DRIVES"},
      {"install", "--help", "WINLIB_INSTALL_LOG"},
      {"install", "--help", "man 5 install.sys"},
      {"install", "--version", version.c_str()},
      {"docmenu", "--help", "Usage: docmenu\n"},
      {"docmenu", "--help", "WINLIB_KEYS"},
      {"docmenu", "--help", "man 7 dosinstall"},
      {"docmenu", "--version", version.c_str()},
      {"check-install-sys", "--help", "install.sys:LINE: error|warning: text"},
      {"check-install-sys", "--help", "Manual: man 1 check-install-sys"},
      {"check-install-sys", "--version", version.c_str()},
      {"mkscreen", "--help", "Manual: man 1 mkscreen"},
      {"mkscreen", "--version", version.c_str()},
      {"tindera.exe", "--help", "P prints it"},
      {"tindera.exe", "--help", "WINLIB_PRINTER"},
      {"tindera.exe", "--version", version.c_str()},
      {"make-disk", "--help", "OUT/disk.img"},
      {"make-disk", "--version", version.c_str()},
  };
  testing_support::TempTree dir("usage");
  for (const UsageRow& row : rows) {
    // No terminal, no drive map, no script: only the answer can give status 0.
    const auto run = run_program(build_program(row.program), {row.argument}, dir.root(), {});
    EXPECT_EQ(run.status, 0) << row.program << " " << row.argument << ": " << run.output;
    EXPECT_NE(run.output.find(row.wanted), std::string::npos)
        << row.program << " " << row.argument << ": " << run.output;
  }
}

// Every setting that --help lists has its entry in the settings manual.
TEST(ProgramUsage, SettingsManualHasEverySettingOfTheHelp) {
  testing_support::TempTree dir("usage");
  const std::string manual = testing_support::read_text(source_dir() / "man/dosinstall.7");
  ASSERT_FALSE(manual.empty());
  for (const char* program : {"install", "docmenu", "tindera.exe"}) {
    const auto help = run_program(build_program(program), {"--help"}, dir.root(), {});
    const std::regex setting(R"(\n  (WINLIB_[A-Z_]+) )");
    int listed = 0;
    for (std::sregex_iterator m(help.output.begin(), help.output.end(), setting), end; m != end;
         ++m, ++listed) {
      EXPECT_NE(manual.find(".TP\n.B " + (*m)[1].str() + "\n"), std::string::npos)
          << program << ": " << (*m)[1].str() << " is not in dosinstall(7)";
    }
    EXPECT_GT(listed, 0) << program << ": " << help.output;
  }
}

}  // namespace
