// The devices demo on a pseudo-terminal under a terminal emulator, with the
// WAV speaker and a file as printer: its window reports every step, the
// printed stream is the page stored in its record file, and the WAV file
// holds the tune it ships, tone for tone.
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tests/support/device_doubles.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"
#include "tests/support/tone_measure.h"
#include "tests/support/vterm_terminal.h"
#include "tests/winlib/library_fixture.h"
#include "winlib/files_and_devices.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_text;

// The tones of a tune file as the library plays it, recorded without sound.
std::vector<testing_support::Tone> tune_as_played(const fs::path& tune) {
  testing_support::HeadlessMachine m;
  winlib_test::reset_library_state();
  m.write_file('A', "demo.tun", read_text(tune));
  auto recorder = std::make_unique<testing_support::ToneRecorder>();
  const testing_support::ToneRecorder& r = *recorder;
  testing_support::InstalledDevices installed(std::make_unique<platform::NoPrinter>(),
                                              std::move(recorder));
  EXPECT_EQ(winlib::play_tune_file(0, "A:\\DEMO.TUN"), 0);
  winlib::set_tempo(0);
  return r.played();
}

TEST(DevicesDemo, RunsOnATerminalWithTheWavSpeakerAndAFilePrinter) {
  testing_support::TempTree dir("devices-demo");
  const fs::path tune = testing_support::build_path("examples/devices_demo/demo.tun");
  fs::copy_file(tune, dir / "demo.tun");
  const fs::path wav = dir.root() / "demo.wav";
  const fs::path printed = dir.root() / "printer.out";

  testing_support::VtermTerminal term(25, 80);
  std::string error;
  ASSERT_TRUE(term.start(testing_support::build_program("devices_demo"), {},
                         {{"WINLIB_SPEAKER", "wav:" + wav.string()},
                          {"WINLIB_PRINTER", "file:" + printed.string()}},
                         dir.root(), &error))
      << error;
  ASSERT_TRUE(term.wait_for_text("Press any key to end.")) << term.screen_text();
  const std::string screen = term.screen_text();
  EXPECT_NE(screen.find("Print page drawn: boxes, lines and text."), std::string::npos) << screen;
  EXPECT_NE(screen.find("loaded back: the same page."), std::string::npos) << screen;
  EXPECT_NE(screen.find("Printed."), std::string::npos) << screen;
  EXPECT_NE(screen.find("The tune played to its end."), std::string::npos) << screen;
  EXPECT_TRUE(testing_support::swap_file_below(dir.root()));
  term.send("\r");
  const auto status = term.wait_for_exit();
  ASSERT_TRUE(status.has_value()) << term.screen_text();
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(term.in_normal_mode());
  EXPECT_FALSE(testing_support::swap_file_below(dir.root()));

  // The printer got the page of the record file: a carriage return, its 60
  // lines with line feed + carriage return after each, nothing else.
  const std::string record = read_text(dir / "DEMO.PAG");
  ASSERT_EQ(record.size(), 4880u);
  std::string expected = "\r";
  for (int line = 0; line < 60; ++line) expected += record.substr(line * 80, 80) + "\n\r";
  EXPECT_EQ(read_text(printed), expected);
  EXPECT_NE(record.find("Devices of the library"), std::string::npos);
  EXPECT_EQ(static_cast<unsigned char>(record[0]), 0xC9);

  // The WAV file sounds as the tune plays.
  const auto sound = testing_support::read_wav(wav, error);
  ASSERT_TRUE(sound) << error;
  const auto measured = testing_support::measure_tones(sound->samples, sound->rate);
  const auto played = tune_as_played(tune);
  ASSERT_EQ(measured.size(), played.size());
  for (std::size_t i = 0; i < played.size(); ++i) {
    SCOPED_TRACE("tone " + std::to_string(i));
    EXPECT_NEAR(measured[i].hz, played[i].hz, 1.0);
    EXPECT_NEAR(measured[i].ms, played[i].ms, 1.0);
  }
  EXPECT_GE(played.size(), 10u);
}

// Starts the demo with the silent speaker in dir on a tune of `notes` whole
// notes at tempo ms (a note lasts 4 x ms), and waits until it plays (the
// screen shows at the first note's wait, not only after it).
::testing::AssertionResult start_on_long_tune(testing_support::VtermTerminal& term,
                                              const fs::path& dir, std::uint16_t ms, int notes) {
  std::string tune = {static_cast<char>(ms & 0xFF), static_cast<char>(ms >> 8)};
  for (int i = 0; i < notes; ++i) tune += std::string("\0\0\4\0\1\0\1\0\0", 9);
  std::ofstream(dir / "demo.tun", std::ios::binary) << tune;
  std::string error;
  if (!term.start(testing_support::build_program("devices_demo"), {},
                  {{"WINLIB_SPEAKER", "silent"}}, dir, &error)) {
    return ::testing::AssertionFailure() << error;
  }
  if (!term.wait_for_text("Playing DEMO.TUN")) {
    return ::testing::AssertionFailure() << term.screen_text();
  }
  return ::testing::AssertionSuccess();
}

// Any key stops the tune, whatever its code: a letter, a function key, and
// a character typed with scan code 0 (its code is below 0x100, like an
// error number's).
TEST(DevicesDemo, KeyDuringTheTuneStopsIt) {
  struct Row {
    const char* name;
    std::string keys;
  };
  for (const Row& row : {Row{"letter", "a"}, Row{"F1", "\x1bOP"}, Row{"e acute", "\xc3\xa9"}}) {
    SCOPED_TRACE(row.name);
    testing_support::TempTree dir("devices-demo");
    testing_support::VtermTerminal term(25, 80);
    ASSERT_TRUE(start_on_long_tune(term, dir.root(), 25, 600));  // 60 s in notes of 0.1 s
    term.send(row.keys);
    ASSERT_TRUE(term.wait_for_text("Press any key to end.")) << term.screen_text();
    EXPECT_NE(term.screen_text().find("The tune was stopped by a key."), std::string::npos)
        << term.screen_text();
    term.send("\r");
    const auto status = term.wait_for_exit();
    ASSERT_TRUE(status.has_value()) << term.screen_text();
    EXPECT_EQ(*status, 0);
  }
}

// The silent speaker's waits are wait points: SIGTERM in the middle of the
// tune ends the program at once, its swap files deleted and the terminal
// given back.
TEST(DevicesDemo, SigtermDuringTheTuneEndsTheRunAtOnce) {
  testing_support::TempTree dir("devices-demo");
  testing_support::VtermTerminal term(25, 80);
  // Notes of 60 s: the signal comes in the first. A run that waited the
  // note out would take four times the bound below, which leaves a loaded
  // machine (and the sanitizers' checks at exit) all the time it needs.
  ASSERT_TRUE(start_on_long_tune(term, dir.root(), 15000, 4));
  EXPECT_TRUE(testing_support::swap_file_below(dir.root()));
  const auto start = std::chrono::steady_clock::now();
  term.kill(SIGTERM);
  const auto status = term.wait_for_exit(std::chrono::seconds(30));
  ASSERT_TRUE(status.has_value()) << term.screen_text();
  EXPECT_EQ(*status, 128 + SIGTERM);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  EXPECT_TRUE(term.in_normal_mode());
  EXPECT_FALSE(testing_support::swap_file_below(dir.root()));
}

}  // namespace

// The README's commands for the demo, run as they stand in a build tree:
// the target it builds is the demo, the folder it goes to holds the tune,
// and the program it starts from there plays it and prints the page.
TEST(DevicesDemo, ReadmeCommandsWorkAsWritten) {
  const std::string readme = read_text(fs::path(WINLIB_SOURCE_DIR) / "README.md");
  const std::size_t at = readme.find("ninja -C build devices_demo\n");
  ASSERT_NE(at, std::string::npos) << "the README does not build the demo";
  const std::size_t end = readme.find("```", at);
  std::istringstream lines(readme.substr(at, end - at));
  std::string line;
  std::string folder;
  std::string command;
  while (std::getline(lines, line)) {
    if (line.rfind("cd build/", 0) == 0) folder = line.substr(9);
    if (line.find("devices_demo") != std::string::npos && line.rfind("WINLIB_", 0) == 0)
      command = line;
  }
  ASSERT_EQ(folder, "examples/devices_demo");
  ASSERT_FALSE(command.empty());
  const fs::path in = testing_support::build_path(folder);
  ASSERT_TRUE(fs::exists(in / "demo.tun")) << in;
  testing_support::TempTree dir("devices-readme");
  // The command as written, on a terminal, with its /tmp files in this
  // test's folder.
  for (const char* file : {"/tmp/demo.wav", "/tmp/printout.txt"}) {
    const std::size_t p = command.find(file);
    ASSERT_NE(p, std::string::npos) << command;
    command.replace(p, std::strlen(file), (dir.root() / fs::path(file).filename()).string());
  }
  testing_support::VtermTerminal term(25, 80);
  std::string error;
  ASSERT_TRUE(term.start("/bin/sh", {"-c", command}, {}, in, &error)) << error;
  ASSERT_TRUE(term.wait_for_text("Press any key to end.")) << command << "\n" << term.screen_text();
  EXPECT_TRUE(term.wait_for_text("The tune played to its end.")) << term.screen_text();
  term.send(" ");
  EXPECT_EQ(term.wait_for_exit(), std::optional<int>(0)) << term.screen_text();
  EXPECT_GT(fs::file_size(dir.root() / "demo.wav"), 44u);
  EXPECT_GE(fs::file_size(dir.root() / "printout.txt"), 4800u) << "the page was printed";
}
