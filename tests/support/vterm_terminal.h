// A terminal emulator for tests: a pseudo-terminal whose output is fed into
// an emulated xterm-like screen. A program can be started on it as on a
// person's terminal, or code in the test process can write to its slave
// side. Every wait is bounded in time, so no test hangs on it.
// Cells and rows are counted from 1, as the console counts them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace testing_support {

// A colour as the emulated terminal holds it.
struct TermColour {
  bool is_default = false;  // the terminal's default foreground or background
  int index = -1;           // palette index (0-255) when set by number, else -1
  std::uint8_t red = 0, green = 0, blue = 0;  // the colour shown
};

struct TermCell {
  char32_t ch = U' ';
  TermColour fg;
  TermColour bg;
  bool bold = false;
  bool reverse = false;
};

class VtermTerminal {
 public:
  using Clock = std::chrono::steady_clock;
  // Only bounds a wait that fails: a wait that succeeds ends when its
  // condition holds. Long, for a loaded machine and a sanitizer build.
  static constexpr std::chrono::milliseconds default_timeout{15000};

  explicit VtermTerminal(int rows = 25, int columns = 80);
  ~VtermTerminal();
  VtermTerminal(const VtermTerminal&) = delete;
  VtermTerminal& operator=(const VtermTerminal&) = delete;

  // Starts program with args on the terminal, as its controlling terminal,
  // with TERM=xterm-256color, LC_ALL=C.UTF-8 and env added to this
  // process's environment (the constructor sets LC_ALL here too),
  // in dir (empty: the current directory). One program per terminal. False
  // and a message when it cannot be started.
  bool start(const std::filesystem::path& program, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& env = {},
             const std::filesystem::path& dir = {}, std::string* error = nullptr);

  // The slave side, for code in this process that drives the terminal
  // itself; -1 once a program was started on it.
  int slave_fd() const { return slave_; }

  // Types bytes as the terminal's keyboard would.
  void send(std::string_view bytes);
  // Waits until text shows on one row of the screen; false after timeout.
  bool wait_for_text(std::string_view text,
                     std::chrono::milliseconds timeout = default_timeout) const;
  // Waits until condition holds (it is tried after every piece of output).
  bool wait_until(const std::function<bool()>& condition,
                  std::chrono::milliseconds timeout = default_timeout) const;

  TermCell cell(int x, int y) const;
  // Row y as UTF-8, trailing blanks cut.
  std::string row_text(int y) const;
  // All rows, each followed by a newline.
  std::string screen_text() const;
  bool cursor_visible() const;
  // Cursor position, from 1: {column, row}.
  std::pair<int, int> cursor() const;
  // Is the terminal in its normal state (line editing and echo on), as a
  // shell leaves it? A program in raw mode turns both off.
  bool in_normal_mode() const;
  // Every byte the terminal has received so far.
  std::string output() const;
  int rows() const;
  int columns() const;

  // Changes the terminal's size; the program on it gets SIGWINCH.
  void resize(int rows, int columns);

  // Waits for the program's end: its exit status, 128 + signal when a
  // signal ended it, nullopt when it still runs after timeout. Then waits
  // (as long again at most) until its last output is on the screen.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout = default_timeout);
  void kill(int signal);

 private:
  friend struct VtermCallbacks;
  void read_output();
  TermCell cell_locked(int x, int y) const;
  std::string row_text_locked(int y) const;

  int master_ = -1;
  int slave_ = -1;
  pid_t child_ = -1;
  std::optional<int> exit_status_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string output_;
  bool cursor_visible_ = true;
  bool hung_up_ = false;
  bool stopping_ = false;
  std::thread reader_;
};

}  // namespace testing_support
