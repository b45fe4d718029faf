// Unattended runs from answer files, and the record of an interactive run
// that a second run repeats.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/install/sample_disk_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"
#include "tests/support/vterm_terminal.h"

namespace {

namespace fs = std::filesystem;
using testing_support::build_program;
using testing_support::read_text;
using testing_support::run_program;

// The answers of an installation of package 2 into C:\DEMO.
constexpr const char* package_two =
    "# package 2 of the sample disk\n"
    "drive=C\n"
    "mode=install\n"
    "info=skip\n"
    "package=2\n"
    "path1=C:\\DEMO\\\n"
    "path2=BIN\n"
    "confirm=yes\n";

// Every file below top as its path and bytes.
std::map<std::string, std::string> files_below(const fs::path& top) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(top)) {
    files[fs::relative(e.path(), top).string()] = e.is_regular_file() ? read_text(e.path()) : "/";
  }
  return files;
}

class AnswerFile : public install_testing::SampleDiskRun {
 protected:
  AnswerFile() : SampleDiskRun("answer-file") {}
  // The settings of a run on these answers, without a key script.
  std::map<std::string, std::string> answered(const std::string& answers) const {
    std::ofstream(root / "answers.txt") << answers;
    auto env = settings("");
    env.erase("WINLIB_KEYS");
    env["WINLIB_ANSWERS"] = (root / "answers.txt").string();
    return env;
  }
};

TEST_F(AnswerFile, InstallsWhatItAnswers) {
  auto env = answered(package_two);
  env["WINLIB_INSTALL_LOG"] = (root / "install.log").string();
  const auto run = run_program(build_program("install"), {}, root / "A", env);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(dump().find("Installation is complete."), std::string::npos) << dump();
  EXPECT_NE(dump().find("Enter Destination drive: C"), std::string::npos) << dump();
  for (const char* file : {"DEMO.EXE", "DEMO.CFG", "WELCOME.TXT", "BIN/DEMOTOOL.EXE"})
    EXPECT_TRUE(fs::exists(root / "C" / "DEMO" / file)) << file;
  EXPECT_NE(read_text(root / "install.log").find("A:\\FINISH.BAT C:\\DEMO\\ => 0"),
            std::string::npos);
}

// A path answered elsewhere than offered, a deinstallation and a refusal:
// the answers, not their order or the offers, decide.
TEST_F(AnswerFile, AnswersAreTakenByNameWhereverTheyStand) {
  const auto run = run_program(build_program("install"), {}, root / "A",
                               answered("confirm=yes\npath2=TOOLS\npackage=2\npath1=D:\\APPS\\X\n"
                                        "info=skip\nmode=install\ndrive=c\n"));
  // D: is not mapped: the directory cannot be made.
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(dump().find("D:\\APPS\\X\\"), std::string::npos) << dump();
  const auto run2 = run_program(build_program("install"), {}, root / "A",
                                answered("drive=C\nmode=install\ninfo=skip\npackage=2\n"
                                         "path1=C:\\X\npath2=TOOLS\nconfirm=yes\n"));
  EXPECT_EQ(run2.status, 0) << run2.output;
  EXPECT_TRUE(fs::exists(root / "C" / "X" / "TOOLS" / "DEMOTOOL.EXE"));
  const auto refused = run_program(build_program("install"), {}, root / "A",
                                   answered("drive=C\nmode=install\ninfo=skip\npackage=1\n"
                                            "path1=C:\\OTHER\npath2=B\npath3=D\nconfirm=no\n"));
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_FALSE(fs::exists(root / "C" / "OTHER"));
}

struct Missing {
  const char* leave_out;  // the line taken out of package_two
  const char* named;      // what the message says
};

// No guessing and no waiting: the run stops where the answer is missing,
// with status 1 and the name of the question.
TEST_F(AnswerFile, MissingAnswerEndsTheRunNamingTheQuestion) {
  const Missing rows[] = {
      {"drive=C\n", "no answer to drive (the destination drive prompt"},
      {"mode=install\n", "no answer to mode (the mode menu: install or deinstall)"},
      {"info=skip\n", "no answer to info"},
      {"package=2\n", "no answer to package"},
      {"path2=BIN\n", "no answer to path2 (the paths dialog"},
      {"confirm=yes\n", "no answer to confirm"},
  };
  for (const Missing& row : rows) {
    SCOPED_TRACE(row.leave_out);
    std::string answers = package_two;
    answers.erase(answers.find(row.leave_out), std::string(row.leave_out).size());
    fs::remove_all(root / "C");
    fs::create_directories(root / "C");
    const auto run = run_program(build_program("install"), {}, root / "A", answered(answers), "",
                                 10);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(row.named), std::string::npos) << run.output;
    EXPECT_NE(run.output.find((root / "answers.txt").string()), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(root / "C" / "DEMO" / "DEMO.EXE")) << "nothing installed";
    EXPECT_FALSE(testing_support::swap_file_below(root));
  }
}

struct Refused {
  const char* answers;
  const char* said;
};

// An answer file that cannot be right is refused before anything is asked.
TEST_F(AnswerFile, AnswerThatFitsNoQuestionIsRefusedAtStart) {
  const Refused rows[] = {
      {"drive=C\ncolour=blue\n", "answers.txt:2: no question is answered by \"colour\""},
      {"path16=X\n", "no question is answered by \"path16\""},
      {"path0=X\n", "no question is answered by \"path0\""},
      {"mode=maybe\n", "\"mode=maybe\" does not answer the mode menu, which takes install or "
                       "deinstall"},
      {"package=0\n", "does not answer the package menu"},
      {"drive=CD\n", "does not answer the destination drive prompt"},
      {"confirm=y\n", "which takes yes or no"},
      {"drive=C\n\n# a comment\njust words\n", "answers.txt:4: \"just words\" is no answer"},
      {"drive=C\nDRIVE=D\n", "answers.txt:2: drive is answered twice (first on line 1)"},
  };
  for (const Refused& row : rows) {
    SCOPED_TRACE(row.answers);
    fs::remove(root / "screen.txt");
    const auto run = run_program(build_program("install"), {}, root / "A",
                                 answered(row.answers), "", 10);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(row.said), std::string::npos) << run.output;
    EXPECT_EQ(read_text(root / "screen.txt").find("Destination"), std::string::npos)
        << "nothing was asked";
  }
  const auto absent = run_program(build_program("install"), {}, root / "A",
                                  [&] {
                                    auto env = answered("");
                                    env["WINLIB_ANSWERS"] = (root / "none.txt").string();
                                    return env;
                                  }());
  EXPECT_EQ(absent.status, 1);
  EXPECT_NE(absent.output.find("cannot read the answer file"), std::string::npos) << absent.output;
}

// A person installs once, with the record kept; the record repeats the
// installation on a fresh drive, file for file.
TEST_F(AnswerFile, RecordedRunReplayedOnAFreshDriveGivesTheSameFiles) {
  for (const bool by_option : {false, true}) {
    SCOPED_TRACE(by_option ? "install --record FILE" : "WINLIB_RECORD");
    fs::remove_all(root / "C");
    fs::create_directories(root / "C");
    fs::remove(root / "record.txt");
    // Package 1 with its paths edited: the first's backslash taken back and
    // "X" added (the dialogue puts the backslash back), "T" added to the
    // second; "N" at the question first, which
    // starts again from the paths as offered.
    auto env = settings(
        "C Enter Space  Enter Esc  1 Enter  "
        "End Backspace \"X\" Enter End \"T\" Enter Enter  N "
        "End Backspace \"X\" Enter End \"T\" Enter Enter Enter  Space\n");
    std::vector<std::string> args;
    if (by_option) {
      args = {"--record", (root / "record.txt").string()};
    } else {
      env["WINLIB_RECORD"] = (root / "record.txt").string();
    }
    const auto first = run_program(build_program("install"), args, root / "A", env);
    ASSERT_EQ(first.status, 0) << first.output << dump();
    const std::string record = read_text(root / "record.txt");
    EXPECT_NE(record.find("path1=C:\\DEMOX\\\n"), std::string::npos) << record;
    EXPECT_NE(record.find("path2=BINT\n"), std::string::npos) << record;
    EXPECT_NE(record.find("package=1\n"), std::string::npos) << record;
    const auto installed = files_below(root / "C");
    ASSERT_TRUE(installed.count("DEMOX/DEMO.EXE")) << record;
    ASSERT_TRUE(installed.count("DEMOX/DATA/DEMO.DAT")) << record;
    ASSERT_TRUE(installed.count("DEMOX/BINT")) << record;

    fs::remove_all(root / "C");
    fs::create_directories(root / "C");
    auto replay = settings("");
    replay.erase("WINLIB_KEYS");
    replay["WINLIB_ANSWERS"] = (root / "record.txt").string();
    const auto second = run_program(build_program("install"), {}, root / "A", replay);
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(files_below(root / "C"), installed);
  }
}

// On a terminal, a record that stops taking answers in the middle of the run
// (its folder taken away) is said on the bottom row for a moment, leaving the
// program's picture whole, and again once the terminal is given back.
TEST_F(AnswerFile, ARecordThatStopsTakingAnswersIsSaidOnTheScreenAndAfterTheRun) {
  const fs::path folder = root / "record";
  fs::create_directories(folder);
  const fs::path file = folder / "record.txt";
  testing_support::VtermTerminal term{25, 80};
  std::string error;
  const std::string drives = "A=" + (root / "A").string() + ",C=" + (root / "C").string();
  ASSERT_TRUE(term.start(build_program("install"), {},
                         {{"WINLIB_DRIVES", drives}, {"WINLIB_RECORD", file.string()}}, root / "A",
                         &error))
      << error;
  ASSERT_TRUE(term.wait_for_text("Enter Destination drive:")) << term.screen_text();
  fs::remove_all(folder);
  term.send("C\r");
  // The row shows as much of it as fits.
  ASSERT_TRUE(term.wait_until([&] {
    return term.row_text(25).find("cannot write the answer record /") != std::string::npos;
  })) << term.screen_text();
  // It goes by itself, and the title screen is as the program drew it.
  ASSERT_TRUE(term.wait_until([&] {
    return term.row_text(25).find("HIT ANY KEY") != std::string::npos;
  })) << term.screen_text();
  EXPECT_EQ(term.screen_text().find("cannot write"), std::string::npos) << term.screen_text();
  EXPECT_EQ(term.row_text(1).find("Enter Destination drive"), std::string::npos)
      << term.row_text(1);
  const std::vector<std::pair<const char*, const char*>> steps = {
      {"HIT ANY KEY", " "},
      {"Default is install", "\r"},
      {" About this package ", "\x1b"},
      {" Installation Package ", "2\r"},
      {" Installation Paths ", "\x1b"},
      {"Installation not complete!", " "},
  };
  for (const auto& [text, keys] : steps) {
    ASSERT_TRUE(term.wait_for_text(text)) << text << "\n" << term.screen_text();
    term.send(keys);
  }
  const auto status = term.wait_for_exit();
  ASSERT_TRUE(status.has_value()) << term.screen_text();
  EXPECT_EQ(*status, 1) << "Esc in the paths dialog";
  EXPECT_TRUE(term.in_normal_mode());
  // The shell's rows break the message wherever they must.
  const auto words = [](std::string text) {
    std::erase(text, ' ');
    std::erase(text, '\n');
    return text;
  };
  const std::string shell = words(term.screen_text());
  const std::string said = words("install: cannot write the answer record " + file.string() +
                                  ": No such file or directory");
  const std::size_t at = shell.find(said);
  EXPECT_NE(at, std::string::npos) << term.screen_text();
  EXPECT_EQ(shell.find("cannotwrite", at + said.size()), std::string::npos)
      << "said once after the run\n"
      << term.screen_text();
}

}  // namespace
