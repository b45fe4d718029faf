// The key decoder over any stream of terminal reads and timeouts. The input
// is a list of events:
//   0xFF          the short wait after an Esc ran out (nothing came)
//   0xFE hi lo    a curses function key code hi x 256 + lo (taught codes,
//                 KEY_RESIZE, KEY_MOUSE and nonsense alike)
//   0xFD hi lo    a wide character hi x 256 + lo
//   any other     that character
// The decoder must end every key, give no code 0, never read past the
// stream, and make progress: each decode consumes at least one event. And
// whatever the body of a control string or mouse report, it is dropped
// whole: the key typed after it is the only key that comes out.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"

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

namespace {

// Every key of a stream of plain characters, as the terminal backend reads.
std::vector<std::uint16_t> decode_all(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint16_t> keys;
  std::size_t at = 0;
  platform::KeyDecoder decoder;
  const platform::KeyDecoder::ReadFollowing following = [&]() -> std::optional<CursesInput> {
    if (at >= bytes.size()) return std::nullopt;
    return CursesInput{false, bytes[at++]};
  };
  for (;;) {
    auto first = decoder.take_pending();
    if (!first) {
      if (at >= bytes.size()) break;
      first = CursesInput{false, bytes[at++]};
    }
    if (const auto code = decoder.decode(*first, following)) keys.push_back(*code);
  }
  return keys;
}

// The input's printable bytes as the body of each kind of report, with 'q'
// typed after it.
void check_reports_are_dropped(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> body;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] >= 0x20 && data[i] < 0x7F) body.push_back(data[i]);
  }
  std::vector<std::uint8_t> digits;
  for (std::uint8_t b : body) digits.push_back(static_cast<std::uint8_t>(b % 10 == 0 ? ';' : '0' + b % 10));
  const auto stream = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    out.push_back('q');
    return out;
  };
  const std::vector<std::uint8_t> esc{0x1B}, bel{0x07}, st{0x1B, '\\'};
  const std::vector<std::vector<std::uint8_t>> reports = {
      stream({esc, {']'}, body, bel}),  stream({esc, {']'}, body, st}),
      stream({esc, {'P'}, body, st}),   stream({esc, {'_'}, body, st}),
      stream({esc, {'^'}, body, st}),   stream({esc, {'X'}, body, st}),
      stream({esc, {'[', '<'}, digits, {'M'}}),
      stream({esc, {'['}, digits, {static_cast<std::uint8_t>('A' + size % 12)}}),
  };
  for (const auto& r : reports) {
    const auto keys = decode_all(r);
    // A CSI with parameters and a final letter from A to L (M would begin
    // an X10 report) may be a key of its own; whatever it is, 'q' comes
    // last and alone.
    if (keys.empty() || keys.back() != 0x1071 || keys.size() > 2) {
      for (auto b : r) std::fprintf(stderr, "%02x ", b);
      std::fprintf(stderr, "-> %zu keys\n", keys.size());
      std::abort();
    }
    if (keys.size() == 2 && r[1] != '[') std::abort();
  }
  // X10: any three bytes after CSI M.
  if (size >= 3) {
    const auto keys = decode_all(stream({esc, {'[', 'M'}, {data[0], data[1], data[2]}}));
    if (keys != std::vector<std::uint16_t>{0x1071}) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_reports_are_dropped(data, size);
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
