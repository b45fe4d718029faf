// The key decoder over any stream of terminal reads and timeouts. The input
// is a list of events:
//   0xFF          the short wait after an Esc ran out (nothing came)
//   0xFE hi lo    a curses function key code hi x 256 + lo (taught codes,
//                 KEY_RESIZE, KEY_MOUSE and nonsense alike)
//   0xFD hi lo    a wide character hi x 256 + lo
//   any other     that character
// The decoder must end every key, give no code 0, never read past the
// stream, and make progress: each decode consumes at least one event.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "platform/key_decoder.h"

namespace {

using platform::CursesInput;

struct Event {
  bool timeout = false;
  CursesInput input;
};

class Events {
 public:
  explicit Events(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool done() const { return at_ >= bytes_.size(); }
  std::size_t consumed() const { return at_; }

  Event next() {
    const std::uint8_t b = bytes_[at_++];
    if (b == 0xFF) return {true, {}};
    if (b == 0xFE || b == 0xFD) {
      std::uint32_t value = 0;
      for (int i = 0; i < 2 && !done(); ++i) value = value << 8 | bytes_[at_++];
      return {false, {b == 0xFE, value}};
    }
    return {false, {false, b}};
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Events events({data, size});
  platform::KeyDecoder decoder;
  std::size_t decodes = 0;
  const platform::KeyDecoder::ReadFollowing following = [&events]() -> std::optional<CursesInput> {
    // The end of the stream is a wait that ran out, as on a quiet terminal.
    if (events.done()) return std::nullopt;
    const Event e = events.next();
    if (e.timeout) return std::nullopt;
    return e.input;
  };

  for (;;) {
    std::optional<CursesInput> first = decoder.take_pending();
    if (!first) {
      if (events.done()) break;
      const Event e = events.next();
      if (e.timeout) continue;  // a wait with no key: the reader waits again
      first = e.input;
    }
    const std::size_t before = events.consumed();
    const auto code = decoder.decode(*first, following);
    if (code && *code == 0) std::abort();  // 0 is "no key" to every caller
    // Each decode takes an input that was read once: no more decodes than events.
    if (++decodes > size) std::abort();
    if (events.consumed() < before) std::abort();
  }
  if (decoder.take_pending()) std::abort();  // the loop above drains it

  // The table lookups over raw bytes and raw codes.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (platform::key_for_sequence(bytes) != 0 && (size == 0 || data[0] != 0x1B)) std::abort();
  if (size >= 4) {
    int curses_key = 0;
    for (int i = 0; i < 4; ++i) curses_key = curses_key << 8 | data[i];
    (void)platform::key_for_curses(curses_key);
    (void)platform::key_for_terminal_char(static_cast<char32_t>(curses_key));
  }
  return 0;
}
