#include "platform/terminal/curses_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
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
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/base/base.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_abilities.h"
#include "platform/terminal/terminal_frame.h"
#include "platform/terminal/terminal_type.h"

// Last, and without the function-like macros (erase, move, timeout...) that
// would clash with C++ names.
#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace platform {
namespace {

using terminal_signals::continued;
using terminal_signals::OuterHandlers;
using terminal_signals::resized;
using terminal_signals::terminal_shown;
using File = TerminalFile;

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


// The wait after an Esc for the rest of a key (ms): ESCDELAY as curses
// programs read it, else short enough not to be felt, long enough for an
// arrow key's bytes that a slow link delivers a little apart.
constexpr int default_escape_delay_ms = 50;
constexpr int longest_escape_delay_ms = 10000;

int escape_delay_ms() {
  const char* text = std::getenv("ESCDELAY");
  if (text == nullptr || *text == '\0') return default_escape_delay_ms;
  char* end = nullptr;
  const long ms = std::strtol(text, &end, 10);
  if (*end != '\0' || ms < 0) return default_escape_delay_ms;
  return static_cast<int>(std::min<long>(ms, longest_escape_delay_ms));
}

class CursesTerminal final : public TerminalBackend {
 public:
  CursesTerminal(Console& console, File in, File out, SCREEN* screen, const termios& modes,
                 const OuterHandlers& outer)
      : console_(console),
        in_(std::move(in)),
        out_(std::move(out)),
        screen_(screen),
        saved_modes_(modes),
        outer_(outer),
        escape_delay_ms_(escape_delay_ms()),
        writer_(abilities_of_terminal()) {
    set_up_input();
    read_size();
    prepare_for_stops();
    // curses would clear the terminal at its first update, which comes with
    // the first key read, over the program's first frame. The frames are
    // the backend's own (the first one clears the terminal itself): curses'
    // windows are made to look up to date, so that it sends nothing.
    clearok(stdscr, FALSE);
    clearok(curscr, FALSE);
    clearok(newscr, FALSE);
    untouchwin(stdscr);
  }

  ~CursesTerminal() override {
    restore();
    terminal_signals::forget_stops();
    outer_.put_back();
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
    if (state_ != State::active) return;
    std::string out;
    writer_.bell(out);
    send(out);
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
      if (resized != 0 || continued != 0) after_outside_change();
      // On a terminal too small the user cannot see what a key would act
      // on: keys are kept until the screen fits again, but Ctrl+C ends the
      // run as at a console read.
      std::optional<CursesInput> input;
      if (!too_small()) {
        input = decoder_.take_pending();
        if (!input) input = read_input(0);
      } else {
        hold_input_while_too_small();
      }
      if (!input) {
        if (!wait || input_gone()) return std::nullopt;
        sleep_until_something_happens();
        continue;
      }
      if (input->is_key && input->value == KEY_RESIZE) continue;
      // curses has waited the Esc delay already when it hands over a lone
      // Esc: what follows at once belongs to it, and nothing else does. The
      // bytes after those of a longer sequence get the delay again.
      int reads = 0;
      const auto code = decoder_.decode(*input, [this, &reads] {
        return read_input(reads++ == 0 ? 0 : escape_delay_ms_);
      });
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
    terminal_shown = 0;
    leave();
    def_prog_mode();
    endwin();
    state_ = State::handed_over;
  }

  void take_back() override {
    if (state_ != State::handed_over) return;
    claim_foreground();
    reset_prog_mode();
    state_ = State::active;
    terminal_shown = 1;
    // curses takes up its modes (keypad, alternate screen) at its next
    // update; the child wrote over the terminal, so every cell goes again.
    read_size();
    clearok(curscr, TRUE);
    wnoutrefresh(stdscr);
    doupdate();
    writer_.forget();
    notice_shown_ = false;
    const auto before = presents_;
    console_.repaint();
    if (presents_ == before) draw();  // the console shows its cells elsewhere
  }

  void restore() override {
    if (state_ == State::restored) return;
    const bool handed_over = state_ == State::handed_over;
    terminal_shown = 0;
    if (state_ == State::active) {
      leave();
      endwin();
    }
    state_ = State::restored;
    // Handed over, the terminal is in whatever state the child left it
    // (stty -echo), and may still be the child's: take it and its modes back.
    // (Not otherwise: a program the user sent to the background must not
    // take the terminal from the shell on its way out.)
    if (handed_over) claim_foreground();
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
    set_escdelay(escape_delay_ms_);
    // curses decodes the sequences its terminal description names; the
    // others (modified keys, other terminals' forms) it hands over byte by
    // byte at once, and the decoder reads them from the Esc on. Teaching
    // them to curses instead would cost a walk of its key tree for each of
    // several hundred sequences at every start, and again to free it.
  }

  // What a stop sends before the program stops and after it goes on.
  void prepare_for_stops() {
    std::string leave = terminfo_string("sgr0") + terminfo_string("cnorm") +
                        terminfo_string("rmkx") + terminfo_string("rmcup");
    resume_bytes_ = terminfo_string("smcup") + terminfo_string("smkx");
    if (leave.size() > terminal_signals::stop_bytes_max) leave = terminfo_string("sgr0");
    outer_.catch_stops(leave, saved_modes_, fileno(out_.get()));
  }

  // 24 rows still do: the frame writer leaves one row out.
  bool too_small() const { return rows_ < screen_rows - 1 || columns_ < screen_columns; }

  // What the terminal has sent while the notice shows, kept in order for
  // when the screen fits again; Ctrl+C ends the run with SIGINT's clean-up.
  void hold_input_while_too_small() {
    for (;;) {
      wtimeout(stdscr, 0);
      wint_t value = 0;
      const int got = wget_wch(stdscr, &value);
      if (got == ERR) return;
      if (got != KEY_CODE_YES && value == 0x03) {
        note_ending_signal(SIGINT);
        check_signals();
      }
      if (got == KEY_CODE_YES && value == KEY_RESIZE) continue;
      if (held_.size() < held_input_max) {
        held_.push_back(got == KEY_CODE_YES ? as_table_key(static_cast<int>(value))
                                            : CursesInput{false, static_cast<std::uint32_t>(value)});
      }
    }
  }

  // The terminal's size as the kernel knows it; curses is told too, so that
  // its own last moves at the end fit the terminal.
  void read_size() {
    winsize size{};
    if (ioctl(fileno(out_.get()), TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      rows_ = size.ws_row;
      columns_ = size.ws_col;
    } else {
      rows_ = LINES;
      columns_ = COLS;
    }
    if (rows_ != LINES || columns_ != COLS) {
      resize_term(rows_, columns_);
      // resize_term leaves curses with an update to send (at least a move
      // of the cursor to stdscr's), which its next key read would send
      // behind the frames' back: a key typed meanwhile then lands where
      // the frame writer does not think the cursor is. Sent now; the frame
      // after a resize goes whole over it.
      wnoutrefresh(stdscr);
      doupdate();
    }
  }

  // Puts the last frame (or the size notice) on the terminal in one write.
  void draw() {
    std::string out;
    if (too_small()) {
      // The notice stays as it is while the program draws frames unseen.
      if (notice_shown_) return;
      notice_shown_ = true;
      const std::string notice = "The terminal is " + std::to_string(columns_) + " x " +
                                 std::to_string(rows_) + "; this program needs " +
                                 std::to_string(screen_columns) + " x " +
                                 std::to_string(screen_rows - 1) + ". Please enlarge it.";
      const auto lines = wrap_words(notice, columns_);
      writer_.notice(out, lines, columns_, rows_);
    } else {
      notice_shown_ = false;
      writer_.frame(out, frame_, cursor_x_, cursor_y_, shape_, columns_, rows_);
    }
    send(out);
  }

  void leave() {
    std::string out;
    writer_.leave(out);
    send(out);
  }

  // All of it, in as few writes as the terminal takes (one, unless it is
  // slow to drain). A terminal that has gone away takes nothing more.
  void send(std::string_view bytes) const {
    const int fd = fileno(out_.get());
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      // A child may have left the terminal non-blocking: wait until it
      // takes more, rather than lose the rest of the frame.
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, -1) < 0 && errno != EINTR) return;
        continue;
      }
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // After a resize, or a stop and continue: curses' own picture is cleared
  // quietly, what the terminal shows is unknown, and the frame goes whole.
  void after_outside_change() {
    resized = 0;
    if (continued != 0) {
      continued = 0;
      // The shell had the terminal in its own modes and screen meanwhile.
      reset_prog_mode();
      send(resume_bytes_);
    }
    read_size();
    writer_.forget();
    notice_shown_ = false;
    if (has_frame_ || too_small()) draw();
  }

  // Sleeps until a key arrives, the terminal is resized or a signal comes;
  // no timeout, so a program waiting for a key does not wake by itself.
  // The ending signals, SIGWINCH and SIGCONT are held back from the last
  // look at them to the sleep, which lets them in: none can slip in between.
  void sleep_until_something_happens() {
    const HeldSignals held;
    sigset_t outside;
    sigset_t before;
    sigemptyset(&outside);
    sigaddset(&outside, SIGWINCH);
    sigaddset(&outside, SIGCONT);
    sigprocmask(SIG_BLOCK, &outside, &before);
    check_signals();
    if (resized == 0 && continued == 0) {
      if (!held.sleep_on(fileno(in_.get()), -1)) check_signals();
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
  }

  std::optional<CursesInput> read_input(int timeout_ms) {
    if (!held_.empty()) {
      const CursesInput first = held_.front();
      held_.pop_front();
      return first;
    }
    wtimeout(stdscr, timeout_ms);
    wint_t value = 0;
    const int got = wget_wch(stdscr, &value);
    if (got == ERR) return std::nullopt;
    if (got == KEY_CODE_YES) return as_table_key(static_cast<int>(value));
    return CursesInput{false, static_cast<std::uint32_t>(value)};
  }

  // A key curses decoded by its terminal description, which may give a
  // sequence of the decoder's table a code of its own (xterm's kLFT5, Ctrl+
  // Left) or another key's meaning: where the table knows the sequence, the
  // table's key it is. Looked up per key read, not taught to curses at start.
  static CursesInput as_table_key(int curses_key) {
    const CursesInput as_read{true, static_cast<std::uint32_t>(curses_key)};
    if (curses_key == KEY_MOUSE || curses_key == KEY_RESIZE) return as_read;
    char* const bound = keybound(curses_key, 0);
    if (bound == nullptr) return as_read;
    const std::string_view bytes(bound);
    const auto sequences = escape_sequences();
    CursesInput found = as_read;
    for (std::size_t i = 0; i < sequences.size(); ++i) {
      if (sequences[i].bytes == bytes) {
        if (key_for_curses(curses_key) != sequences[i].code) {
          found.value = static_cast<std::uint32_t>(taught_key_base + static_cast<int>(i));
        }
        break;
      }
    }
    std::free(bound);
    return found;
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
  termios saved_modes_;
  OuterHandlers outer_;
  int escape_delay_ms_;
  FrameWriter writer_;
  State state_ = State::active;
  KeyDecoder decoder_;
  std::optional<std::uint16_t> waiting_key_;  // read by key_waiting, not yet taken
  // Input read while the terminal was too small, to be decoded once it fits.
  static constexpr std::size_t held_input_max = 4096;
  std::deque<CursesInput> held_;
  ScreenImage frame_{};
  int cursor_x_ = 0;
  int cursor_y_ = 0;
  CursorShape shape_ = CursorShape::underline;
  bool has_frame_ = false;
  unsigned presents_ = 0;
  int rows_ = 0;
  int columns_ = 0;
  bool notice_shown_ = false;  // the size notice is on the terminal as drawn
  std::string resume_bytes_;   // alternate screen and keypad again after a stop
};

}  // namespace

std::unique_ptr<TerminalBackend> make_curses_terminal(Console& console, TerminalFile in,
                                                      TerminalFile out, SCREEN* curses_screen,
                                                      const termios& modes,
                                                      const OuterHandlers& outer) {
  return std::make_unique<CursesTerminal>(console, std::move(in), std::move(out), curses_screen,
                                          modes, outer);
}

}  // namespace platform
