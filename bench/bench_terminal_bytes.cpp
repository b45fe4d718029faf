// What the terminal costs in bytes: a key typed into docmenu's choice field
// or the line editor, and a PgDn in the viewer, against one full paint of
// the 80 x 25 screen onto an empty terminal, all on a pseudo-terminal with
// the real terminal backend. The bytes are counted
// exactly: after each frame a marker is written behind it on the same
// terminal, and the count stops at the marker.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/console/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/terminal/terminal_backend.h"
#include "winlib/files_and_devices.h"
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

// The backend on a counted pseudo-terminal under a machine whose drive A is
// a fresh temporary folder; the docmenu screen drawn, its full paint counted.
class TerminalBench {
 public:
  explicit TerminalBench(benchmark::State& state) {
    namespace fs = std::filesystem;
    // The bytes of a UTF-8 terminal, whatever locale the benchmark runs in.
    setenv("LC_ALL", "C.UTF-8", 1);
    std::string pattern = (fs::temp_directory_path() / "winlib-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      state.SkipWithError("no temporary folder");
      return;
    }
    dir_ = pattern;
    auto m = std::make_unique<platform::Machine>();
    m->dos.map_drive(0, pattern);
    m->dos.select_drive(0);
    auto opened = platform::open_terminal_on(m->console, terminal_.slave(), terminal_.slave(),
                                             "xterm-256color");
    backend_ = std::move(*opened);
    if (!backend_) {
      state.SkipWithError(opened.error.c_str());
      return;
    }
    m->console.attach(backend_.get());
    auto keys = std::make_unique<CountingKeys>(terminal_);
    keys_ = keys.get();
    m->keyboard.set_source(std::move(keys));
    platform::install_machine(std::move(m));
    std::array<char, 2> swap_drive{};
    winlib::init_window(3, 3, 2, swap_drive.data(), 1);
    terminal_.bytes_since_last();  // curses' own start-up
    draw_docmenu_screen();
    platform::console().flush();
    full_repaint_ = terminal_.bytes_since_last();
  }
  ~TerminalBench() {
    if (!backend_) return;
    winlib::end_window();
    platform::console().attach(nullptr);
    backend_.reset();
    platform::install_machine(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TerminalBench(const TerminalBench&) = delete;
  TerminalBench& operator=(const TerminalBench&) = delete;

  bool ready() const { return backend_ != nullptr; }
  const std::filesystem::path& dir() const { return dir_; }
  CountingKeys& keys() { return *keys_; }

  // Notes the frames from the second one on: the first draws the widget,
  // each one after it is what the key before it cost.
  void note_frames() {
    const auto& frames = keys_->frames();
    for (std::size_t i = 1; i < frames.size(); ++i) {
      sent_ += frames[i];
      ++keys_counted_;
    }
    keys_->frames().clear();
  }

  void report(benchmark::State& state, const char* per) const {
    const double per_key = keys_counted_ > 0 ? static_cast<double>(sent_) / keys_counted_ : 0;
    state.counters[std::string("bytes_per_") + per] = per_key;
    state.counters["bytes_full_repaint"] = static_cast<double>(full_repaint_);
    state.counters[std::string(per) + "_per_repaint"] =
        full_repaint_ > 0 ? per_key / static_cast<double>(full_repaint_) : 0;
  }

 private:
  CountedTerminal terminal_;
  std::filesystem::path dir_;
  std::unique_ptr<platform::TerminalBackend> backend_;
  CountingKeys* keys_ = nullptr;
  std::size_t full_repaint_ = 0;
  std::size_t sent_ = 0;
  std::size_t keys_counted_ = 0;
};

std::uint16_t digit_key(std::size_t n) {
  return platform::key_for_char(static_cast<std::uint8_t>('0' + n % 10));
}

// A digit typed into docmenu's one-cell choice field.
void typed_digit_in_docmenu_field(benchmark::State& state) {
  TerminalBench bench(state);
  if (!bench.ready()) return;
  std::int16_t choice = 1;
  std::size_t n = 0;
  for (auto _ : state) {
    bench.keys().type({digit_key(n++), platform::key::enter});
    winlib::input_int(&choice, 1, 20, 5);
    bench.note_frames();
  }
  bench.report(state, "key");
}
BENCHMARK(typed_digit_in_docmenu_field)->Iterations(200);

// Letters typed into a 40-cell line editor, the cursor moving on each time.
void typed_letter_in_edit_line(benchmark::State& state) {
  TerminalBench bench(state);
  if (!bench.ready()) return;
  const std::string mask(40, '*');
  for (auto _ : state) {
    std::array<char, 41> text{};
    std::vector<std::uint16_t> keys;
    for (int i = 0; i < 20; ++i) {
      keys.push_back(platform::key_for_char(static_cast<std::uint8_t>('a' + i % 26)));
    }
    keys.push_back(platform::key::enter);
    bench.keys().type(std::move(keys));
    winlib::edit_line(text.data(), mask.c_str(), 2, 4, "");
    bench.note_frames();
  }
  bench.report(state, "key");
}
BENCHMARK(typed_letter_in_edit_line)->Iterations(50);

// PgDn in the text viewer over a full-screen window: a whole new page of
// text, which costs about as much as the text it shows.
void page_down_in_viewer(benchmark::State& state) {
  TerminalBench bench(state);
  if (!bench.ready()) return;
  {
    std::FILE* f = std::fopen((bench.dir() / "TEXT.TXT").c_str(), "wb");
    if (f == nullptr) {
      state.SkipWithError("cannot write the text file");
      return;
    }
    // Lines of words of different lengths, so that one page's text is
    // not the next one's with a few digits changed.
    const char* words[] = {"the", "disk", "installs", "a", "package", "of", "files", "into",
                           "directories", "that", "you", "choose", "on", "your", "hard", "drive"};
    std::uint32_t seed = 1;
    for (int line = 0; line < 5000; ++line) {
      int column = 0;
      while (column < 60) {
        seed = seed * 1103515245 + 12345;
        const char* word = words[(seed >> 16) % 16];
        column += std::fprintf(f, "%s ", word);
      }
      std::fputs("\r\n", f);
    }
    std::fclose(f);
  }
  winlib::open_window(2, 1, 1, 80, 25, 1, 0, 15, 1, 0, 0, 0, 0, 0);
  for (auto _ : state) {
    std::vector<std::uint16_t> keys(20, platform::key::pgdn);
    keys.push_back(platform::key::esc);
    bench.keys().type(std::move(keys));
    winlib::view_text_file("TEXT.TXT", 1);
    bench.note_frames();
  }
  winlib::close_window(2);
  bench.report(state, "pgdn");
}
BENCHMARK(page_down_in_viewer)->Iterations(20);

}  // namespace
