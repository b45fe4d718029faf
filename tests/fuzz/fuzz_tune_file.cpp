// play_tune_file over any file. Whatever the bytes, the tune plays one
// record per whole 9 bytes after the tempo, every tone is silence or lies
// within 20 Hz to 20 kHz, the speaker is off at the end, and the result is
// 0 (the file ended between records) or -1 (it ended in the tempo or
// inside a record).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/machine/machine.h"
#include "tests/fuzz/support/working_folder.h"
#include "winlib/files_and_devices.h"

namespace {

class CheckedSpeaker : public platform::Speaker {
 public:
  void tone(std::uint32_t hz) override {
    if (hz != 0 && (hz < 20 || hz > 20000)) std::abort();
    hz_ = hz;
  }
  void wait(std::uint32_t ms) override {
    // A 16-bit tempo times 4 is the longest wait there is.
    if (ms > 4 * 32768u) std::abort();
  }
  bool on() const { return hz_ != 0; }

 private:
  std::uint32_t hz_ = 0;
};

// Drive A: is the folder the fuzzer runs in.
CheckedSpeaker* start() {
  fuzz_support::install_machine_on_working_folder();
  auto s = std::make_unique<CheckedSpeaker>();
  CheckedSpeaker* raw = s.get();
  platform::devices().speaker = std::move(s);
  return raw;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CheckedSpeaker* speaker = start();
  std::FILE* f = std::fopen("tune.dat", "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, size, 1, f) != 1) std::abort();
  std::fclose(f);

  const std::int16_t result = winlib::play_tune_file(0, "A:\\TUNE.DAT");
  const std::size_t rest = size < 2 ? 0 : (size - 2) % 9;
  const std::int16_t expected = size < 2 || rest >= 2 ? -1 : 0;
  if (result != expected) std::abort();
  if (speaker->on()) std::abort();
  return 0;
}
