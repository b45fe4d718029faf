// The one machine of the process: how a program run is set up from its
// settings, and every way it ends (normal end, signal, exit).
#include "platform/machine.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/headless_display.h"
#include "platform/held_signals.h"
#include "platform/terminal_backend.h"

namespace platform {

namespace {

// Set by the handlers of SIGINT, SIGTERM and SIGHUP, acted on at the next
// wait point, where it is safe to delete files and give the terminal back.
volatile std::sig_atomic_t pending_signal = 0;

void note_signal(int sig) { pending_signal = sig; }

struct MachineState {
  std::unique_ptr<Machine> machine;
  std::vector<std::string> cleanup_files;
  bool terminal_restored = false;
  bool shutting_down = false;
  bool exit_hook_installed = false;
};

// Built at first use, so that it outlives the exit hook registered after it.
MachineState& state() {
  static MachineState s;
  return s;
}

// The one object that is screen, key source and terminal is owned by
// Machine::terminal; the display and the key source reach it through these.
class TerminalDisplay : public Display {
 public:
  explicit TerminalDisplay(TerminalBackend& t) : t_(t) {}
  void present(std::span<const std::uint8_t, screen_image_bytes> cells, int cursor_x, int cursor_y,
               CursorShape shape) override {
    t_.present(cells, cursor_x, cursor_y, shape);
  }
  void bell() override { t_.bell(); }

 private:
  TerminalBackend& t_;
};

// The keys of a key script, then (when there is one) those of the terminal.
class ScriptKeys : public KeySource {
 public:
  ScriptKeys(std::vector<std::uint16_t> keys, KeySource* terminal)
      : script_(std::move(keys)), terminal_(terminal) {}
  std::optional<std::uint16_t> next_key(bool wait) override {
    if (script_.left() > 0) return script_.next_key(wait);
    return terminal_ ? terminal_->next_key(wait) : std::nullopt;
  }
  bool key_waiting() override {
    return script_.left() > 0 || (terminal_ != nullptr && terminal_->key_waiting());
  }

 private:
  KeyQueue script_;
  KeySource* terminal_;
};

class TerminalKeys : public KeySource {
 public:
  explicit TerminalKeys(TerminalBackend& t) : t_(t) {}
  std::optional<std::uint16_t> next_key(bool wait) override { return t_.next_key(wait); }
  bool key_waiting() override { return t_.key_waiting(); }

 private:
  TerminalBackend& t_;
};

std::string program_name(const char* program_path) {
  if (program_path == nullptr || *program_path == '\0') return "program";
  return std::filesystem::path(program_path).filename().string();
}

[[noreturn]] void fail_start(const std::string& program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
  std::exit(1);
}

std::string home_directory() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return pw->pw_dir;
  }
  return "/";
}

bool read_key_script(const std::string& path, std::vector<std::uint16_t>& keys,
                     std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the key script " + path + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (!parse_key_script(text.str(), keys, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

void install_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = note_signal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking read or wait returns EINTR, so the wait point
  // around it sees the signal at once instead of after the next key.
  action.sa_flags = 0;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    // A signal ignored by whoever started us (nohup) stays ignored.
    if (old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &action, nullptr);
  }
}

// The emulated screen as text on the user's terminal after it has been given
// back: the rows from the first non-blank one to the last non-blank one up
// to the cursor row, trailing blanks cut. A screen cleared at the end gives
// nothing.
void print_screen_text(const Console& console) {
  std::vector<std::string> rows;
  for (int y = 1; y <= std::min(console.cursor_row(), screen_rows); ++y) {
    std::string text = console.row_text(y);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    rows.push_back(std::move(text));
  }
  const auto first = std::find_if(rows.begin(), rows.end(), [](auto& r) { return !r.empty(); });
  const auto last = std::find_if(rows.rbegin(), rows.rend(), [](auto& r) { return !r.empty(); });
  if (first == rows.end()) return;
  for (auto it = first; it != last.base(); ++it) std::printf("%s\n", it->c_str());
  std::fflush(stdout);
}

// keep_text: a program that failed leaves its last message readable in the
// user's shell. After a normal end (or a signal) the screen goes with the
// program, as the terminal's own alternate screen does.
void give_terminal_back(MachineState& s, bool keep_text) {
  if (!s.machine || !s.machine->terminal || s.terminal_restored) return;
  s.terminal_restored = true;
  s.machine->terminal->restore();
  if (keep_text) print_screen_text(s.machine->console);
}

// For a program that leaves by exit() or a return from main without
// end_program: the terminal still goes back to its normal state.
void restore_terminal_at_exit() { give_terminal_back(state(), false); }

void install_exit_hook() {
  MachineState& s = state();
  if (s.exit_hook_installed) return;
  s.exit_hook_installed = true;
  std::atexit(restore_terminal_at_exit);
}

[[noreturn]] void shut_down(int status) {
  MachineState& s = state();
  if (!s.shutting_down) {
    s.shutting_down = true;
    for (const std::string& path : s.cleanup_files) ::unlink(path.c_str());
    s.cleanup_files.clear();
    Machine& m = machine();
    // The last picture: a headless run records it, a terminal shows it
    // until it is given back.
    m.console.flush();
    // 1 to 127: the program's own failure; 128 and up: ended by a signal.
    give_terminal_back(s, status > 0 && status < 128);
  }
  std::fflush(nullptr);
  std::exit(status);
}

bool is_blank(int c) { return c == ' ' || c == '\t'; }

// One line of cooked console input: echo at the cursor, Backspace takes
// back a character, Esc starts the line again, Enter ends it.
std::string read_console_line(Keyboard& keyboard, Console& console) {
  constexpr std::size_t line_max = 127;  // DOS's buffered input holds 127 characters
  std::string line;
  for (;;) {
    const std::uint16_t code = keyboard.read_key();
    const auto ch = static_cast<std::uint8_t>(code & 0xFF);
    if (ch == '\r') {
      console.write_text("\r\n");
      return line;
    }
    if (ch == '\b') {
      if (!line.empty()) {
        line.pop_back();
        console.write_text("\b \b");
      }
    } else if (ch == 0x1B) {
      console.write_text("\\\r\n");
      line.clear();
    } else if (ch >= 0x20 && ch != 0x7F) {
      if (line.size() < line_max) {
        line.push_back(static_cast<char>(ch));
        console.write_char(static_cast<char>(ch));
      } else {
        console.write_char('\a');
      }
    }
    // Other control characters and extended keys do nothing here.
  }
}

// A pipe or a device can keep a read waiting for as long as its writer
// likes, so the read of one waits first, with the ending signals held and
// let in only while it sleeps: a signal that came before the read, or just
// as it began, ends the run at once rather than after the next line. A
// regular file never keeps a read waiting.
bool read_may_wait(std::FILE* in) {
  struct stat st {};
  const int fd = fileno(in);
  return fd >= 0 && fstat(fd, &st) == 0 && !S_ISREG(st.st_mode);
}

void wait_until_readable(std::FILE* in) {
  const HeldSignals held;
  check_signals();
  while (!held.sleep_on(fileno(in), -1)) check_signals();
}

int scan_file_char(std::FILE* in, char* out) {
  const bool may_wait = read_may_wait(in);
  auto next = [in, may_wait]() {
    for (;;) {
      if (may_wait) wait_until_readable(in);
      const int c = std::fgetc(in);
      if (c != EOF || !std::ferror(in) || errno != EINTR) return c;
      std::clearerr(in);
      check_signals();
    }
  };
  int c = next();
  while (c != EOF && std::isspace(c)) c = next();
  if (c == EOF) return -1;
  out[0] = static_cast<char>(c);
  out[1] = '\0';
  while (c != EOF && c != '\n') c = next();
  return 1;
}

}  // namespace

Settings Settings::from_environment() {
  auto get = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value != nullptr ? value : "");
  };
  Settings s;
  s.drives = get("WINLIB_DRIVES");
  s.key_script = get("WINLIB_KEYS");
  s.screen_dump = get("WINLIB_SCREEN_DUMP");
  s.install_log = get("WINLIB_INSTALL_LOG");
  const std::string screen = get("WINLIB_SCREEN");
  if (screen == "headless") {
    s.headless = true;
  } else if (!screen.empty() && screen != "terminal") {
    std::fprintf(stderr, "WINLIB_SCREEN must be \"terminal\" or \"headless\", not \"%s\"\n",
                 screen.c_str());
    std::exit(1);
  }
  return s;
}

void start_machine(const Settings& settings, const char* program_path) {
  const std::string program = program_name(program_path);
  install_signal_handlers();

  auto m = std::make_unique<Machine>();
  std::error_code ec;
  const std::string start_dir = std::filesystem::current_path(ec).string();
  if (ec) fail_start(program, "cannot find the current directory: " + ec.message());
  std::string error;
  if (m->dos.start(settings.drives, start_dir, home_directory(), error) != 0) {
    fail_start(program, error);
  }

  const bool scripted = !settings.key_script.empty();
  std::vector<std::uint16_t> script;
  if (scripted && !read_key_script(settings.key_script, script, error)) {
    fail_start(program, error);
  }

  // The terminal is opened last: every message above is printed while the
  // terminal is still in its normal state.
  std::unique_ptr<TerminalBackend> backend;
  if (settings.headless) {
    if (!settings.screen_dump.empty()) {
      if (!check_dump_file(settings.screen_dump, error)) fail_start(program, error);
      m->display = std::make_unique<HeadlessDisplay>(m->console, settings.screen_dump);
    }
  } else {
    backend = open_terminal(m->console, error);
    if (!backend) fail_start(program, error);
    m->display = std::make_unique<TerminalDisplay>(*backend);
  }

  if (scripted) {
    m->keyboard.set_source(std::make_unique<ScriptKeys>(std::move(script), backend.get()));
  } else if (backend) {
    m->keyboard.set_source(std::make_unique<TerminalKeys>(*backend));
  }
  m->console.attach(m->display.get());
  m->terminal = std::move(backend);
  m->install_log = settings.install_log;
  m->redirected_input = (!scripted && isatty(STDIN_FILENO) == 0) ? stdin : nullptr;
  // Unbuffered: the wait for a pipe then never sleeps while the next line is
  // already read ahead, and what a line leaves is there for a program that
  // the command interpreter runs next.
  if (m->redirected_input != nullptr) std::setvbuf(stdin, nullptr, _IONBF, 0);
  // The interpreter holds references, so it is built anew for the terminal.
  std::destroy_at(&m->commands);
  std::construct_at(&m->commands, m->console, m->dos, m->terminal.get());

  install_machine(std::move(m));
}

void install_machine(std::unique_ptr<Machine> m) {
  MachineState& s = state();
  if (!m) m = std::make_unique<Machine>();
  const bool has_terminal = m->terminal != nullptr;
  s.machine = std::move(m);
  s.terminal_restored = false;
  if (has_terminal) install_exit_hook();
}

Machine& machine() {
  MachineState& s = state();
  if (!s.machine) s.machine = std::make_unique<Machine>();
  return *s.machine;
}

int run_command(std::string_view line) {
  const int result = machine().commands.run(line);
  check_signals();
  return result;
}

int scan_one_char(char* out) {
  if (out == nullptr) return -1;
  Machine& m = machine();
  if (m.redirected_input != nullptr) return scan_file_char(m.redirected_input, out);
  for (;;) {
    const std::string line = read_console_line(m.keyboard, m.console);
    const auto c = std::find_if(line.begin(), line.end(), [](char ch) { return !is_blank(ch); });
    if (c == line.end()) continue;
    out[0] = *c;
    out[1] = '\0';
    return 1;
  }
}

void register_cleanup_file(const std::string& host_path) {
  auto& files = state().cleanup_files;
  if (std::find(files.begin(), files.end(), host_path) == files.end()) files.push_back(host_path);
}

void unregister_cleanup_file(const std::string& host_path) {
  auto& files = state().cleanup_files;
  files.erase(std::remove(files.begin(), files.end(), host_path), files.end());
}

void end_program(int status) { shut_down(status); }

int pending_signal_number() { return pending_signal; }

void check_signals() {
  if (pending_signal != 0) shut_down(128 + pending_signal);
}

}  // namespace platform
