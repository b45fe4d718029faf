// Tune files: a 16-bit tempo, then records of 9 bytes, little-endian.
//   kind 0:     octave, semitone, value, one unused byte   (play_note)
//   other kind: root, value, three bytes of chord type     (play_chord)
#include <array>
#include <cerrno>

#include "platform/machine/machine.h"
#include "winlib/files_and_devices.h"
#include "winlib/library_file.h"
#include "winlib/library_state.h"
#include "winlib/window_manager.h"

namespace winlib {

namespace {

constexpr std::size_t record_size = 9;

std::int16_t word_at(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

}  // namespace

std::int16_t play_tune_file(std::int16_t tempo, const char* path) {
  LibraryState& s = library();
  s.io_error = 0;
  if (path == nullptr) {
    s.io_error = EINVAL;
    return s.io_error;
  }
  LibraryFile file(path, "r+b");
  if (!file) {
    note_io_error(nullptr);
    return s.io_error;
  }
  std::array<std::uint8_t, record_size> record{};
  if (!file.read(record.data(), 2)) {
    note_io_error(file.get());
    return s.io_error;
  }
  set_tempo(tempo != 0 ? tempo : word_at(record.data()));
  for (;;) {
    if (!file.read(record.data(), 2)) {
      // The end of the file between records is the end of the tune.
      if (std::feof(file.get()) != 0) return 0;
      note_io_error(file.get());
      return s.io_error;
    }
    if (!file.read(record.data() + 2, record_size - 2)) {
      note_io_error(file.get());
      return s.io_error;
    }
    if (word_at(&record[0]) == 0) {
      play_note(word_at(&record[2]), word_at(&record[4]), word_at(&record[6]));
    } else {
      // The type's three bytes, with a terminator of our own after them.
      const std::array<char, 4> type{static_cast<char>(record[6]), static_cast<char>(record[7]),
                                     static_cast<char>(record[8]), '\0'};
      play_chord(word_at(&record[2]), word_at(&record[4]), type.data());
    }
    if (platform::keyboard().key_waiting()) {
      file.close();
      return static_cast<std::int16_t>(platform::keyboard().read_key());
    }
  }
}

}  // namespace winlib
