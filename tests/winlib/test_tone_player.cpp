// Notes, chords and tune files on a speaker that records each tone and its
// length without taking time: the frequencies and lengths of the examples,
// the tempo rules, lengths that never wrap, silence for absurd pitches, and
// tune files whole, cut short, stopped by a key or missing.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/device_doubles.h"
#include "tests/winlib/library_fixture.h"
#include "winlib/files_and_devices.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Tone;
using testing_support::ToneRecorder;
using Tones = std::vector<Tone>;

class TonePlayer : public winlib_test::StartedLibrary {
 protected:
  void SetUp() override {
    StartedLibrary::SetUp();
    auto r = std::make_unique<ToneRecorder>();
    speaker_ = r.get();
    devices_ = std::make_unique<testing_support::InstalledDevices>(
        std::make_unique<platform::NoPrinter>(), std::move(r));
    winlib::set_tempo(500);
  }
  void TearDown() override {
    devices_.reset();
    winlib::set_tempo(0);
    StartedLibrary::TearDown();
  }
  ToneRecorder& speaker() { return *speaker_; }

 private:
  ToneRecorder* speaker_ = nullptr;
  std::unique_ptr<testing_support::InstalledDevices> devices_;
};

}  // namespace

namespace testing_support {
void PrintTo(const Tone& t, std::ostream* os) { *os << t.hz << " Hz " << t.ms << " ms"; }
}  // namespace testing_support

namespace {

struct PlayRow {
  const char* name;
  std::int16_t (*play)();
  Tones tones;  // at tempo 500
};
void PrintTo(const PlayRow& row, std::ostream* os) { *os << row.name; }

class PlayExamples : public TonePlayer, public ::testing::WithParamInterface<PlayRow> {};

TEST_P(PlayExamples, SoundTheirTonesAndLeaveTheSpeakerOff) {
  const PlayRow& row = GetParam();
  EXPECT_EQ(row.play(), 0);
  EXPECT_EQ(speaker().played(), row.tones);
  EXPECT_FALSE(speaker().sounding());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PlayExamples,
    ::testing::Values(
        PlayRow{"note 1 1 4", [] { return winlib::play_note(1, 1, 4); }, {{55, 500}}},
        PlayRow{"note 4 1 4", [] { return winlib::play_note(4, 1, 4); }, {{440, 500}}},
        PlayRow{"note 4 4 8", [] { return winlib::play_note(4, 4, 8); }, {{523, 250}}},
        PlayRow{"note 3 12 1", [] { return winlib::play_note(3, 12, 1); }, {{415, 2000}}},
        PlayRow{"rest", [] { return winlib::play_note(0, 5, 2); }, {{0, 1000}}},
        PlayRow{"chord 1 1 M", [] { return winlib::play_chord(1, 1, "M"); },
                {{110, 500}, {330, 500}, {275, 500}, {440, 500}}},
        PlayRow{"chord 1 1 m", [] { return winlib::play_chord(1, 1, "m"); },
                {{110, 500}, {330, 500}, {259, 500}, {440, 500}}},
        PlayRow{"chord 1 1 7", [] { return winlib::play_chord(1, 1, "7"); },
                {{110, 500}, {293, 500}, {275, 500}, {440, 500}}},
        PlayRow{"chord 4 2 M", [] { return winlib::play_chord(4, 2, "M"); },
                {{130, 250}, {392, 250}, {327, 250}, {523, 250}}},
        // Only the first character counts; an unknown one sounds as M.
        PlayRow{"chord M7", [] { return winlib::play_chord(1, 1, "M7"); },
                {{110, 500}, {330, 500}, {275, 500}, {440, 500}}},
        PlayRow{"chord m7", [] { return winlib::play_chord(1, 1, "m7"); },
                {{110, 500}, {330, 500}, {259, 500}, {440, 500}}},
        PlayRow{"chord of type X", [] { return winlib::play_chord(1, 1, "X"); },
                {{110, 500}, {330, 500}, {275, 500}, {440, 500}}},
        PlayRow{"chord of no type", [] { return winlib::play_chord(1, 1, nullptr); },
                {{110, 500}, {330, 500}, {275, 500}, {440, 500}}},
        // A value that is none plays no time, as a note's does.
        PlayRow{"chord of value 3", [] { return winlib::play_chord(1, 3, "M"); }, {}},
        PlayRow{"note of value 3", [] { return winlib::play_note(4, 1, 3); }, {}},
        // Pitches outside 20 Hz to 20 kHz are silence, whatever the numbers.
        PlayRow{"octave -1", [] { return winlib::play_note(-1, 1, 4); }, {{0, 500}}},
        PlayRow{"octave 32767", [] { return winlib::play_note(32767, 1, 4); }, {{0, 500}}},
        PlayRow{"octave -32768", [] { return winlib::play_note(-32768, 1, 4); }, {{0, 500}}},
        PlayRow{"semitone 32767", [] { return winlib::play_note(4, 32767, 4); }, {{0, 500}}},
        PlayRow{"semitone -32768", [] { return winlib::play_note(4, -32768, 4); }, {{0, 500}}},
        PlayRow{"note of 21 kHz", [] { return winlib::play_note(10, 1, 4); }, {{0, 500}}},
        PlayRow{"note of 14 kHz", [] { return winlib::play_note(9, 1, 4); }, {{14080, 500}}},
        PlayRow{"chord root 32767", [] { return winlib::play_chord(32767, 8, "M"); },
                {{0, 62}, {0, 62}, {0, 62}, {0, 62}}},
        PlayRow{"chord root 1600", [] { return winlib::play_chord(1600, 8, "m"); },
                {{0, 62}, {0, 62}, {0, 62}, {0, 62}}},
        PlayRow{"chord root -32768", [] { return winlib::play_chord(-32768, 8, "7"); },
                {{0, 62}, {0, 62}, {0, 62}, {0, 62}}},
        PlayRow{"chord with its top above 20 kHz", [] { return winlib::play_chord(68, 8, "M"); },
                {{5274, 62}, {15822, 62}, {13185, 62}, {0, 62}}}));

struct LengthRow {
  std::int16_t tempo;
  std::int16_t value;
  std::uint32_t note_ms;
  std::uint32_t chord_tone_ms;  // each of the four
};

TEST_F(TonePlayer, LengthsFollowTheValueAndNeverWrap) {
  const LengthRow rows[] = {
      {500, 1, 2000, 500},   {500, 2, 1000, 250},     {500, 4, 500, 125},  {500, 8, 250, 62},
      {500, 16, 125, 0},     {500, 32, 62, 0},        {500, 64, 31, 0},    {500, 0, 0, 0},
      {500, -4, 0, 0},       {30000, 1, 120000, 30000}, {32767, 1, 131068, 32767},
      {32767, 2, 65534, 16383}, {-500, 1, 0, 0},      {-32768, 4, 0, 0},   {0, 1, 0, 0},
  };
  for (const LengthRow& row : rows) {
    SCOPED_TRACE("tempo " + std::to_string(row.tempo) + " value " + std::to_string(row.value));
    EXPECT_EQ(winlib::set_tempo(row.tempo), row.tempo);
    speaker().clear();
    winlib::play_note(4, 1, row.value);
    const Tones note = speaker().played();
    EXPECT_EQ(note, (row.note_ms ? Tones{{440, row.note_ms}} : Tones{}));
    speaker().clear();
    winlib::play_chord(1, row.value, "M");
    const Tones chord = speaker().played();
    EXPECT_EQ(chord.size(), row.chord_tone_ms ? 4u : 0u);
    for (const Tone& t : chord) EXPECT_EQ(t.ms, row.chord_tone_ms);
  }
}

// --- Tune files

std::string word(std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  return {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
}
std::string note(std::int16_t octave, std::int16_t semitone, std::int16_t value) {
  return word(0) + word(octave) + word(semitone) + word(value) + '\0';
}
std::string chord(std::int16_t kind, std::int16_t root, std::int16_t value, const char type[3]) {
  return word(kind) + word(root) + word(value) + std::string(type, 3);
}

class TuneFile : public TonePlayer {
 protected:
  void write_tune(const std::string& bytes) { machine().write_file('A', "tune.dat", bytes); }
};

TEST_F(TuneFile, TempoZeroTakesTheFilesAndAnotherOverridesIt) {
  write_tune(word(500) + note(4, 1, 4) + chord(1, 1, 2, "M\0\0") + note(0, 1, 8));
  winlib::set_tempo(77);
  EXPECT_EQ(winlib::play_tune_file(0, "A:\\TUNE.DAT"), 0);
  EXPECT_EQ(speaker().played(),
            (Tones{{440, 500}, {110, 250}, {330, 250}, {275, 250}, {440, 250}, {0, 250}}));
  EXPECT_EQ(winlib::set_tempo(0), 0);

  speaker().clear();
  EXPECT_EQ(winlib::play_tune_file(300, "A:\\TUNE.DAT"), 0);
  EXPECT_EQ(speaker().played(),
            (Tones{{440, 300}, {110, 150}, {330, 150}, {275, 150}, {440, 150}, {0, 150}}));
  EXPECT_FALSE(speaker().sounding());
}

TEST_F(TuneFile, ChordTypeOfTheRecordIsRead) {
  write_tune(word(400) + chord(-3, 1, 1, "m7\0") + chord(1, 1, 1, "7\0\0"));
  EXPECT_EQ(winlib::play_tune_file(0, "A:\\TUNE.DAT"), 0);
  EXPECT_EQ(speaker().played(), (Tones{{110, 400}, {330, 400}, {259, 400}, {440, 400},
                                       {110, 400}, {293, 400}, {275, 400}, {440, 400}}));
}

TEST_F(TuneFile, KeyStopsTheTuneAfterTheRecordAndIsReturned) {
  write_tune(word(500) + chord(1, 1, 1, "M\0\0") + note(4, 1, 4));
  machine().keys().push(0x1E61);
  EXPECT_EQ(winlib::play_tune_file(0, "A:\\TUNE.DAT"), 0x1E61);
  // The whole chord sounded, the note after it did not.
  EXPECT_EQ(speaker().played(), (Tones{{110, 500}, {330, 500}, {275, 500}, {440, 500}}));
  EXPECT_EQ(machine().keys().left(), 0u);
  EXPECT_FALSE(speaker().sounding());
}

struct TuneRow {
  const char* name;
  std::string bytes;
  int result;
  Tones tones;
};
void PrintTo(const TuneRow& row, std::ostream* os) { *os << row.name; }

class TuneFiles : public TuneFile, public ::testing::WithParamInterface<TuneRow> {};

TEST_P(TuneFiles, PlayWhatIsWholeAndGiveTheStatus) {
  const TuneRow& row = GetParam();
  write_tune(row.bytes);
  EXPECT_EQ(winlib::play_tune_file(0, "A:\\TUNE.DAT"), row.result);
  EXPECT_EQ(winlib::io_error(), row.result == 0 ? 0 : row.result);
  EXPECT_EQ(speaker().played(), row.tones);
  EXPECT_FALSE(speaker().sounding());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TuneFiles,
    ::testing::Values(
        TuneRow{"empty file", "", -1, {}},
        TuneRow{"one byte of tempo", "\x01", -1, {}},
        TuneRow{"only the tempo", word(500), 0, {}},
        TuneRow{"ends inside a record", word(500) + note(4, 1, 4) + note(4, 4, 8).substr(0, 5), -1,
                {{440, 500}}},
        TuneRow{"one byte after the last record", word(500) + note(4, 1, 4) + "\x00", 0,
                {{440, 500}}},
        TuneRow{"absurd octave and semitone",
                word(500) + note(-32768, 3, 4) + note(12, 32767, 8) + note(4, 1, 4), 0,
                {{0, 500}, {0, 250}, {440, 500}}},
        TuneRow{"absurd values and tempo", word(-32768) + note(4, 1, 1) + chord(5, 1, 1, "M\0\0"),
                0, {}}));

struct BadFileRow {
  const char* name;
  const char* path;
  int status;
};
void PrintTo(const BadFileRow& row, std::ostream* os) { *os << row.name; }

class TuneFileFailures : public TuneFile, public ::testing::WithParamInterface<BadFileRow> {};

TEST_P(TuneFileFailures, GiveTheErrorNumberAndPlayNothing) {
  const BadFileRow& row = GetParam();
  write_tune(word(500) + note(4, 1, 4));
  fs::permissions(machine().dir('A') / "tune.dat", fs::perms::owner_read);
  fs::create_directory(machine().dir('A') / "tunes");
  EXPECT_EQ(winlib::play_tune_file(0, row.path), row.status);
  EXPECT_EQ(winlib::io_error(), row.status);
  EXPECT_EQ(speaker().played(), Tones{});
  EXPECT_FALSE(fs::exists(machine().dir('A') / "none.dat"));
}

INSTANTIATE_TEST_SUITE_P(Rows, TuneFileFailures,
                         ::testing::Values(BadFileRow{"missing", "A:\\NONE.DAT", ENOENT},
                                           BadFileRow{"read-only", "A:\\TUNE.DAT", EACCES},
                                           BadFileRow{"directory", "A:\\TUNES", EISDIR},
                                           BadFileRow{"no path", nullptr, EINVAL}));

}  // namespace
