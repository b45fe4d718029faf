// What the terminal costs in bytes: a digit typed into docmenu's choice field
// against one full paint of the 80 x 25 screen onto an empty terminal, both
// on a pseudo-terminal with the real terminal backend. The bytes are counted
// exactly: after each frame a marker is written behind it on the same
// terminal, and the count stops at the marker.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <unistd.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/terminal_backend.h"
#include "winlib/input_widgets.h"
#include "winlib/window_manager.h"

namespace {

// An APC string: no terminal shows it, and the backend never sends one.
constexpr std::string_view marker = "\x1b_frame-end\x1b\\";

class CountedTerminal {
 public:
  CountedTerminal() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    reader_ = std::thread([this] { read_master(); });
  }
  ~CountedTerminal() {
    if (slave_ >= 0) close(slave_);
    if (reader_.joinable()) reader_.join();  // the hang-up ends the reader
    if (master_ >= 0) close(master_);
  }
  CountedTerminal(const CountedTerminal&) = delete;
  CountedTerminal& operator=(const CountedTerminal&) = delete;

  int slave() const { return slave_; }

  // The bytes the terminal received since the last call.
  std::size_t bytes_since_last() {
    [[maybe_unused]] const ssize_t n = write(slave_, marker.data(), marker.size());
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [&] { return received_.find(marker) != std::string::npos || gone_; });
    const std::size_t at = received_.find(marker);
    if (at == std::string::npos) return 0;
    received_.erase(0, at + marker.size());
    return at;
  }

 private:
  void read_master() {
    std::array<char, 4096> buffer{};
    for (;;) {
      const ssize_t n = read(master_, buffer.data(), buffer.size());
      std::lock_guard lock(mutex_);
      if (n <= 0) {
        gone_ = true;
        arrived_.notify_all();
        return;
      }
      received_.append(buffer.data(), static_cast<std::size_t>(n));
      arrived_.notify_all();
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string received_;
  bool gone_ = false;
};

// Keys for the program; before handing out each one it notes what the frame
// shown for the wait cost.
class CountingKeys : public platform::KeySource {
 public:
  explicit CountingKeys(CountedTerminal& terminal) : terminal_(terminal) {}
  void type(std::vector<std::uint16_t> keys) { keys_.assign(keys.begin(), keys.end()); }
  std::optional<std::uint16_t> next_key(bool) override {
    frames_.push_back(terminal_.bytes_since_last());
    if (keys_.empty()) return std::nullopt;
    const auto code = keys_.front();
    keys_.pop_front();
    return code;
  }
  bool key_waiting() override { return !keys_.empty(); }
  std::vector<std::size_t>& frames() { return frames_; }

 private:
  CountedTerminal& terminal_;
  std::deque<std::uint16_t> keys_;
  std::vector<std::size_t> frames_;
};

void draw_docmenu_screen() {
  winlib::draw_window(1, 1, 80, 25, 1, 0, 14, 1, 0, 0, 0, 0, 0);
  for (int y = 2; y <= 24; ++y) {
    winlib::print_at(4, static_cast<std::int16_t>(y), "%s",
                     "D E M O   S U I T E   M A N U A L   -   the documentation disk");
  }
  winlib::open_window(1, 25, 5, 55, 10, 2, 1, 15, 1, 1, 8, 0, 0, 0);
  winlib::print_at(3, 2, "1) Read/Print Docs.");
  winlib::print_at(3, 3, "2) Exit.");
  winlib::show_cursor();
  winlib::print_at(10, 5, "Choice ?");
}

void typed_digit_against_full_repaint(benchmark::State& state) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "winlib-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  CountedTerminal terminal;
  auto m = std::make_unique<platform::Machine>();
  m->dos.map_drive(0, pattern);
  m->dos.select_drive(0);
  std::string error;
  auto backend = platform::open_terminal_on(m->console, terminal.slave(), terminal.slave(),
                                            "xterm-256color", error);
  if (!backend) {
    state.SkipWithError(error.c_str());
    return;
  }
  m->console.attach(backend.get());
  auto keys = std::make_unique<CountingKeys>(terminal);
  CountingKeys& counting = *keys;
  m->keyboard.set_source(std::move(keys));
  platform::install_machine(std::move(m));

  std::array<char, 2> swap_drive{};
  winlib::init_window(3, 3, 2, swap_drive.data(), 1);
  terminal.bytes_since_last();  // curses' own start-up
  draw_docmenu_screen();
  platform::console().flush();
  const std::size_t full_repaint = terminal.bytes_since_last();

  std::size_t typed = 0;
  std::size_t keys_typed = 0;
  std::int16_t choice = 1;
  for (auto _ : state) {
    // The frame before the first key draws the field; the one before Enter
    // is what typing the digit cost.
    counting.frames().clear();
    counting.type({platform::key_for_char(static_cast<std::uint8_t>('0' + keys_typed % 10)),
                   platform::key::enter});
    winlib::input_int(&choice, 1, 20, 5);
    if (counting.frames().size() >= 2) {
      typed += counting.frames()[1];
      ++keys_typed;
    }
  }
  winlib::end_window();
  platform::console().attach(nullptr);
  backend.reset();
  platform::install_machine(nullptr);
  fs::remove_all(pattern);

  const double per_key = keys_typed > 0 ? static_cast<double>(typed) / keys_typed : 0;
  state.counters["bytes_per_key"] = per_key;
  state.counters["bytes_full_repaint"] = static_cast<double>(full_repaint);
  state.counters["key_per_repaint"] = full_repaint > 0 ? per_key / full_repaint : 0;
}
BENCHMARK(typed_digit_against_full_repaint)->Iterations(200);

}  // namespace
