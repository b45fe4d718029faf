#include "platform/terminal_backend.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/terminal_type.h"

// Last, and without the function-like macros (erase, move, timeout...) that
// would clash with C++ names.
#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace platform {
namespace {

// How long one read waits before the signals are looked at again (ms).
constexpr int signal_check_ms = 100;
// What follows an Esc within this time belongs to the same key: an escape
// sequence or Alt+key (ms). curses waits as long again inside a sequence.
constexpr int esc_follow_ms = 25;
constexpr int curses_escdelay_ms = 25;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The terminal's colour number for a PC colour 0-15: the PC has blue in
// bit 0 and red in bit 2, curses the other way round; bit 3 is bright.
short terminal_colour(int pc) {
  return static_cast<short>(((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2) | (pc & 8));
}

enum class ColourMode {
  none,     // monochrome: reverse for a non-black background, bold for bright
  eight,    // 8 colours: bright foreground as bold, bright background lost
  sixteen,  // one pair per attribute byte
};

// Breaks text at blanks into lines of at most width characters; a word
// longer than a line is cut.
std::vector<std::string> wrap_words(std::string_view text, int width) {
  std::vector<std::string> lines;
  const auto w = static_cast<std::size_t>(width < 1 ? 1 : width);
  std::string line;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t word_end = std::min(text.find(' ', i), text.size());
    std::string_view word = text.substr(i, word_end - i);
    i = word_end + 1;
    while (!word.empty()) {
      const std::size_t needed = line.empty() ? word.size() : line.size() + 1 + word.size();
      if (needed <= w) {
        if (!line.empty()) line += ' ';
        line += word;
        word = {};
      } else if (line.empty()) {
        lines.emplace_back(word.substr(0, w));
        word.remove_prefix(w);
      } else {
        lines.push_back(std::move(line));
        line.clear();
      }
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// The locale decides how ncursesw encodes the glyphs. A program that never
// set one runs in "C", which has no box characters; take the user's locale,
// and UTF-8 when the user has none.
void use_character_locale() {
  auto is_utf8 = [] {
    const std::string_view codeset = nl_langinfo(CODESET);
    return codeset == "UTF-8" || codeset == "utf8";
  };
  if (is_utf8()) return;
  std::setlocale(LC_CTYPE, "");
  if (is_utf8()) return;
  const std::string_view name = std::setlocale(LC_CTYPE, nullptr);
  if (name == "C" || name == "POSIX") std::setlocale(LC_CTYPE, "C.UTF-8");
}

// curses takes SIGINT and SIGTERM for its own clean-up (end the screen and
// exit) when they are at their defaults. The machine ends the program on
// them with its own clean-up, so curses must not see them as defaults.
// A signal that has a handler already (the machine's) is left alone; one at
// its default gets a stand-in handler while curses starts. Both are held
// back meanwhile, so one that comes then is not lost: it is acted on as
// before once they are let in again. (Ignoring them for the time instead
// would throw such a signal away.)
void stand_in_handler(int /*sig*/) {}

class SignalsHiddenFromCurses {
 public:
  SignalsHiddenFromCurses() {
    sigset_t hidden;
    sigemptyset(&hidden);
    for (int sig : signals_) sigaddset(&hidden, sig);
    sigprocmask(SIG_BLOCK, &hidden, &mask_);
    struct sigaction stand_in {};
    stand_in.sa_handler = stand_in_handler;
    sigemptyset(&stand_in.sa_mask);
    for (std::size_t i = 0; i < signals_.size(); ++i) {
      sigaction(signals_[i], nullptr, &saved_[i]);
      replaced_[i] = saved_[i].sa_handler == SIG_DFL;
      if (replaced_[i]) sigaction(signals_[i], &stand_in, nullptr);
    }
  }
  ~SignalsHiddenFromCurses() {
    for (std::size_t i = 0; i < signals_.size(); ++i) {
      if (replaced_[i]) sigaction(signals_[i], &saved_[i], nullptr);
    }
    sigprocmask(SIG_SETMASK, &mask_, nullptr);
  }
  SignalsHiddenFromCurses(const SignalsHiddenFromCurses&) = delete;
  SignalsHiddenFromCurses& operator=(const SignalsHiddenFromCurses&) = delete;

 private:
  static constexpr std::array<int, 2> signals_{SIGINT, SIGTERM};
  std::array<struct sigaction, 2> saved_{};
  std::array<bool, 2> replaced_{};
  sigset_t mask_{};
};

File open_stream(int fd, const char* mode, std::string& error) {
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    error = std::string("cannot use the terminal: ") + std::strerror(errno);
    return nullptr;
  }
  File file(fdopen(copy, mode));
  if (!file) {
    error = std::string("cannot use the terminal: ") + std::strerror(errno);
    close(copy);
  }
  return file;
}

class CursesTerminal final : public TerminalBackend {
 public:
  CursesTerminal(Console& console, File in, File out, SCREEN* screen, const termios& modes)
      : console_(console),
        in_(std::move(in)),
        out_(std::move(out)),
        screen_(screen),
        saved_modes_(modes) {
    set_up_input();
    set_up_colours();
  }

  ~CursesTerminal() override {
    restore();
    set_term(screen_);
    delscreen(screen_);
  }

  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  void present(std::span<const std::uint8_t, screen_image_bytes> cells, int cursor_x, int cursor_y,
               CursorShape shape) override {
    std::copy(cells.begin(), cells.end(), frame_.begin());
    cursor_x_ = cursor_x;
    cursor_y_ = cursor_y;
    shape_ = shape;
    has_frame_ = true;
    ++presents_;
    // Handed over or restored: the frame is shown when the terminal is back.
    if (state_ == State::active) draw();
  }

  void bell() override {
    if (state_ == State::active) beep();
  }

  std::optional<std::uint16_t> next_key(bool wait) override {
    if (waiting_key_) {
      const auto code = waiting_key_;
      waiting_key_.reset();
      return code;
    }
    // Handed over, nobody reads; restored for good, no key comes any more.
    if (state_ != State::active) return std::nullopt;
    for (;;) {
      auto input = decoder_.take_pending();
      if (!input) input = read_input(wait ? signal_check_ms : 0);
      if (!input) {
        if (!wait || input_gone()) return std::nullopt;
        check_signals();
        continue;
      }
      if (input->is_key && input->value == KEY_RESIZE) {
        after_resize();
        continue;
      }
      const auto code = decoder_.decode(*input, [this] { return read_input(esc_follow_ms); });
      if (code) return code;
      // Dropped (an unknown sequence, a byte no key types): read on.
    }
  }

  bool key_waiting() override {
    if (!waiting_key_) waiting_key_ = next_key(false);
    return waiting_key_.has_value();
  }

  void hand_over() override {
    if (state_ != State::active) return;
    def_prog_mode();
    endwin();
    cursor_visibility_ = -1;  // endwin shows the cursor
    state_ = State::handed_over;
  }

  void take_back() override {
    if (state_ != State::handed_over) return;
    claim_foreground();
    reset_prog_mode();
    state_ = State::active;
    // The child wrote over the terminal: send every cell, not only changes.
    clearok(curscr, TRUE);
    const auto before = presents_;
    console_.repaint();
    if (presents_ == before) draw();  // the console shows its cells elsewhere
  }

  void restore() override {
    if (state_ == State::restored) return;
    if (state_ == State::active) endwin();
    state_ = State::restored;
    // Handed over, the terminal is in whatever state the child left it
    // (stty -echo), and may still be the child's: take it and its modes back.
    claim_foreground();
    tcsetattr(fileno(in_.get()), TCSADRAIN, &saved_modes_);
  }

 private:
  enum class State { active, handed_over, restored };

  void set_up_input() {
    raw();
    noecho();
    nonl();  // Enter arrives as CR, and LF stays LF
    keypad(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    set_escdelay(curses_escdelay_ms);
    // Sequences the terminal description may lack, and some it names
    // differently; each gets a code of its own that the decoder maps.
    const auto sequences = escape_sequences();
    for (std::size_t i = 0; i < sequences.size(); ++i) {
      define_key(sequences[i].bytes.c_str(), taught_key_base + static_cast<int>(i));
    }
  }

  void set_up_colours() {
    if (!has_colors() || start_color() == ERR) return;
    int combinations = 0;
    if (COLORS >= 16 && COLOR_PAIRS >= 256) {
      mode_ = ColourMode::sixteen;
      combinations = 256;
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
      mode_ = ColourMode::eight;
      combinations = 64;
    } else {
      return;
    }
    // Pair 0 cannot be set with init_pair; this makes it light grey on
    // black, so that every combination fits in exactly COLOR_PAIRS pairs
    // (xterm-16color has 256, xterm 64).
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    const int colours = mode_ == ColourMode::sixteen ? 16 : 8;
    for (int c = 0; c < combinations; ++c) {
      const short pair = pair_for(c);
      if (pair != 0) {
        init_pair(pair, terminal_colour(c % colours), terminal_colour(c / colours));
      }
    }
  }

  // The pair of a colour combination (background x colours + foreground):
  // light grey on black (7) is pair 0, and black on black takes pair 7.
  static short pair_for(int combination) {
    if (combination == 7) return 0;
    if (combination == 0) return 7;
    return static_cast<short>(combination);
  }

  void set_cell(cchar_t& cell, std::uint8_t ch, std::uint8_t attr) const {
    const std::array<wchar_t, 2> glyph{static_cast<wchar_t>(cp437_to_unicode(ch)), L'\0'};
    attr_t look = A_NORMAL;
    short pair = 0;
    const bool bright_fg = (attr & 0x08) != 0;
    switch (mode_) {
      case ColourMode::sixteen:
        pair = pair_for(attr);
        break;
      case ColourMode::eight:
        pair = pair_for(((attr >> 4) & 7) * 8 + (attr & 7));
        if (bright_fg) look |= A_BOLD;
        break;
      case ColourMode::none:
        if ((attr & 0xF0) != 0) look |= A_REVERSE;
        if (bright_fg) look |= A_BOLD;
        break;
    }
    setcchar(&cell, glyph.data(), look, pair, nullptr);
  }

  // Puts the last frame (or the size notice) on the terminal in one update.
  void draw() {
    werase(stdscr);
    if (LINES < screen_rows || COLS < screen_columns) {
      draw_size_notice();
    } else {
      std::array<cchar_t, screen_columns> row{};
      for (int y = 0; y < screen_rows; ++y) {
        for (int x = 0; x < screen_columns; ++x) {
          const auto at = static_cast<std::size_t>((y * screen_columns + x) * 2);
          set_cell(row[static_cast<std::size_t>(x)], frame_[at], frame_[at + 1]);
        }
        mvwadd_wchnstr(stdscr, y, 0, row.data(), screen_columns);
      }
      const bool on_screen = cursor_x_ >= 0 && cursor_x_ < screen_columns && cursor_y_ >= 0 &&
                             cursor_y_ < screen_rows;
      if (shape_ == CursorShape::hidden || !on_screen) {
        show_cursor(0);
      } else {
        show_cursor(shape_ == CursorShape::block ? 2 : 1);
        wmove(stdscr, cursor_y_, cursor_x_);
      }
    }
    wnoutrefresh(stdscr);
    doupdate();
  }

  void draw_size_notice() {
    const std::string notice = "The terminal is " + std::to_string(COLS) + " x " +
                               std::to_string(LINES) + "; this program needs " +
                               std::to_string(screen_columns) + " x " +
                               std::to_string(screen_rows) + ". Please enlarge it.";
    const auto lines = wrap_words(notice, COLS);
    const int top = std::max(0, (LINES - static_cast<int>(lines.size())) / 2);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const int width = static_cast<int>(lines[i].size());
      mvwaddnstr(stdscr, top + static_cast<int>(i), std::max(0, (COLS - width) / 2),
                 lines[i].c_str(), width);
    }
    show_cursor(0);
  }

  void show_cursor(int visibility) {
    if (visibility == cursor_visibility_) return;
    curs_set(visibility);
    cursor_visibility_ = visibility;
  }

  // curses has taken the new size; the terminal's contents are unknown now.
  void after_resize() {
    clearok(curscr, TRUE);
    if (has_frame_) draw();
  }

  std::optional<CursesInput> read_input(int timeout_ms) {
    wtimeout(stdscr, timeout_ms);
    wint_t value = 0;
    const int got = wget_wch(stdscr, &value);
    if (got == ERR) return std::nullopt;
    return CursesInput{got == KEY_CODE_YES, static_cast<std::uint32_t>(value)};
  }

  // A terminal that has hung up gives no key ever again, and reads return
  // at once: tell that from a plain timeout.
  bool input_gone() const {
    pollfd p{fileno(in_.get()), POLLIN, 0};
    if (poll(&p, 1, 0) < 0) return errno != EINTR;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  }

  // Makes this program's process group the terminal's foreground again
  // when a child's group has it. Only for the controlling terminal. SIGTTOU
  // is held back meanwhile: from the background, tcsetpgrp and tcsetattr
  // would stop the program with it.
  void claim_foreground() const {
    const int fd = fileno(in_.get());
    sigset_t ttou;
    sigset_t before;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &before);
    const pid_t group = getpgrp();
    if (tcgetsid(fd) == getsid(0) && tcgetpgrp(fd) != group) tcsetpgrp(fd, group);
    sigprocmask(SIG_SETMASK, &before, nullptr);
  }

  Console& console_;
  File in_;
  File out_;
  SCREEN* screen_;
  State state_ = State::active;
  ColourMode mode_ = ColourMode::none;
  KeyDecoder decoder_;
  std::optional<std::uint16_t> waiting_key_;  // read by key_waiting, not yet taken
  ScreenImage frame_{};
  int cursor_x_ = 0;
  int cursor_y_ = 0;
  CursorShape shape_ = CursorShape::underline;
  bool has_frame_ = false;
  unsigned presents_ = 0;
  int cursor_visibility_ = -1;  // as last set by curs_set; -1 not known
  termios saved_modes_;
};

}  // namespace

std::unique_ptr<TerminalBackend> open_terminal_on(Console& console, int in_fd, int out_fd,
                                                  const char* term, std::string& error) {
  if (isatty(in_fd) == 0 || isatty(out_fd) == 0) {
    error = "no terminal to show the screen on";
    return nullptr;
  }
  File in = open_stream(in_fd, "r", error);
  if (!in) return nullptr;
  File out = open_stream(out_fd, "w", error);
  if (!out) return nullptr;

  use_character_locale();
  // The size comes from the terminal itself. LINES and COLUMNS left in the
  // environment would win over it at every resize (curses reads them again
  // then), and they are stale after the first one. use_env(FALSE) is no
  // cure: it stops curses from asking the terminal after a resize too.
  unsetenv("LINES");
  unsetenv("COLUMNS");
  use_tioctl(TRUE);
  // A terminal type curses does not know makes newterm fail after it has
  // allocated what it never frees; ask the terminal database first.
  if (std::string problem = terminal_type_problem(term, out_fd); !problem.empty()) {
    error = std::move(problem);
    return nullptr;
  }
  // The modes the user's shell left, given back at every way out whatever
  // a child program did to them meanwhile.
  termios modes{};
  if (tcgetattr(fileno(in.get()), &modes) != 0) {
    error = std::string("cannot use the terminal: ") + std::strerror(errno);
    return nullptr;
  }
  SCREEN* screen = nullptr;
  {
    SignalsHiddenFromCurses hidden;
    screen = newterm(term, out.get(), in.get());
  }
  if (screen == nullptr) {
    const char* name = term != nullptr ? term : std::getenv("TERM");
    error = std::string("unknown terminal type \"") + (name != nullptr ? name : "") + "\"";
    return nullptr;
  }
  set_term(screen);
  return std::make_unique<CursesTerminal>(console, std::move(in), std::move(out), screen, modes);
}

std::unique_ptr<TerminalBackend> open_terminal(Console& console, std::string& error) {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("no terminal: cannot open /dev/tty: ") + std::strerror(errno);
    return nullptr;
  }
  auto backend = open_terminal_on(console, fd, fd, nullptr, error);
  close(fd);
  return backend;
}

}  // namespace platform
