#include "tests/support/vterm_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace testing_support {

struct VtermCallbacks {
  // Answers the terminal gives (cursor position reports and the like) go
  // back to the program as input.
  static void output(const char* bytes, std::size_t length, void* user) {
    auto* self = static_cast<VtermTerminal*>(user);
    while (length > 0) {
      const ssize_t n = ::write(self->master_, bytes, length);
      if (n <= 0) return;
      bytes += n;
      length -= static_cast<std::size_t>(n);
    }
  }

  static int property(VTermProp property, VTermValue* value, void* user) {
    auto* self = static_cast<VtermTerminal*>(user);
    if (property == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
    return 1;
  }
};

namespace {

constexpr int poll_ms = 20;

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void set_cloexec(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }

int status_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

}  // namespace

VtermTerminal::VtermTerminal(int rows, int columns) {
  // The emulated terminal is a UTF-8 one, and the backend draws for the
  // locale it finds: a terminal backend opened in this process on it gets a
  // UTF-8 locale whatever the test was started with.
  setenv("LC_ALL", "C.UTF-8", 1);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  set_cloexec(master_);
  set_cloexec(slave_);

  vterm_ = vterm_new(rows, columns);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, &VtermCallbacks::output, this);
  screen_ = vterm_obtain_screen(vterm_);
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = &VtermCallbacks::property;
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);

  reader_ = std::thread([this] { read_output(); });
}

VtermTerminal::~VtermTerminal() {
  if (child_ > 0) {
    // The program is a session leader: end its whole process group, also
    // when it has ended itself and left a child of its own running (as a
    // test that failed midway can leave it).
    ::kill(-child_, SIGKILL);
    if (!exit_status_) {
      ::kill(child_, SIGKILL);
      int status = 0;
      waitpid(child_, &status, 0);
    }
  }
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  reader_.join();
  if (slave_ >= 0) close(slave_);
  close(master_);
  vterm_free(vterm_);
}

void VtermTerminal::read_output() {
  std::array<char, 4096> buffer{};
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    pollfd p{master_, POLLIN, 0};
    const int ready = poll(&p, 1, poll_ms);
    if (ready <= 0) continue;
    const ssize_t n = ::read(master_, buffer.data(), buffer.size());
    std::lock_guard lock(mutex_);
    if (n > 0) {
      output_.append(buffer.data(), static_cast<std::size_t>(n));
      vterm_input_write(vterm_, buffer.data(), static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      // Every slave side closed: the program and its children have ended.
      hung_up_ = true;
      changed_.notify_all();
      return;
    }
    changed_.notify_all();
  }
}

bool VtermTerminal::start(const std::filesystem::path& program,
                          const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env,
                          const std::filesystem::path& dir, std::string* error) {
  auto fail = [error](const std::string& message) {
    if (error != nullptr) *error = message;
    return false;
  };
  if (child_ > 0 || slave_ < 0) return fail("a program was already started on this terminal");

  // Everything the child needs is built before fork: after it, only
  // async-signal-safe calls.
  std::map<std::string, std::string> variables;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const auto eq = entry.find('=');
    if (eq != std::string::npos) variables[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  variables.erase("LINES");
  variables.erase("COLUMNS");
  variables["TERM"] = "xterm-256color";
  variables["LC_ALL"] = "C.UTF-8";  // as the emulated terminal is
  for (const auto& [name, value] : env) variables[name] = value;
  std::vector<std::string> env_strings;
  for (const auto& [name, value] : variables) env_strings.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> arg_strings{program.string()};
  arg_strings.insert(arg_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : arg_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const std::string path = program.string();
  const std::string directory = dir.string();

  const pid_t pid = fork();
  if (pid < 0) return fail(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, STDIN_FILENO);
    dup2(slave_, STDOUT_FILENO);
    dup2(slave_, STDERR_FILENO);
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
    execve(path.c_str(), argv.data(), envp.data());
    static constexpr char message[] = "cannot start the program\n";
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, message, sizeof message - 1);
    _exit(127);
  }
  child_ = pid;
  // The program holds the slave side now; when it and its children have
  // closed it, reading the master reports the hang-up.
  close(slave_);
  slave_ = -1;
  return true;
}

void VtermTerminal::send(std::string_view bytes) {
  const auto deadline = Clock::now() + default_timeout;
  while (!bytes.empty() && Clock::now() < deadline) {
    pollfd p{master_, POLLOUT, 0};
    if (poll(&p, 1, poll_ms) <= 0) continue;
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool VtermTerminal::wait_for_text(std::string_view text, std::chrono::milliseconds timeout) const {
  const std::string wanted(text);
  return wait_until(
      [this, &wanted] {
        for (int y = 1; y <= rows(); ++y) {
          if (row_text(y).find(wanted) != std::string::npos) return true;
        }
        return false;
      },
      timeout);
}

bool VtermTerminal::wait_until(const std::function<bool()>& condition,
                               std::chrono::milliseconds timeout) const {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    std::unique_lock lock(mutex_);
    if (Clock::now() >= deadline) break;
    const auto seen = output_.size();
    changed_.wait_until(lock, std::min(deadline, Clock::now() + std::chrono::milliseconds(poll_ms)),
                        [&] { return output_.size() != seen || hung_up_; });
  }
  return condition();
}

TermCell VtermTerminal::cell_locked(int x, int y) const {
  TermCell out;
  VTermScreenCell c{};
  if (vterm_screen_get_cell(screen_, VTermPos{y - 1, x - 1}, &c) == 0) return out;
  out.ch = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
  out.bold = c.attrs.bold != 0;
  out.reverse = c.attrs.reverse != 0;
  auto colour = [this](VTermColor col, bool foreground) {
    TermColour t;
    t.is_default = foreground ? VTERM_COLOR_IS_DEFAULT_FG(&col) : VTERM_COLOR_IS_DEFAULT_BG(&col);
    if (VTERM_COLOR_IS_INDEXED(&col)) t.index = col.indexed.idx;
    vterm_screen_convert_color_to_rgb(screen_, &col);
    t.red = col.rgb.red;
    t.green = col.rgb.green;
    t.blue = col.rgb.blue;
    return t;
  };
  out.fg = colour(c.fg, true);
  out.bg = colour(c.bg, false);
  return out;
}

TermCell VtermTerminal::cell(int x, int y) const {
  std::lock_guard lock(mutex_);
  return cell_locked(x, y);
}

std::string VtermTerminal::row_text_locked(int y) const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  std::string out;
  if (y < 1 || y > rows) return out;
  for (int x = 1; x <= columns; ++x) append_utf8(out, cell_locked(x, y).ch);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string VtermTerminal::row_text(int y) const {
  std::lock_guard lock(mutex_);
  return row_text_locked(y);
}

std::string VtermTerminal::screen_text() const {
  std::lock_guard lock(mutex_);
  int rows = 0;
  int columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  std::string out;
  for (int y = 1; y <= rows; ++y) out += row_text_locked(y) + "\n";
  return out;
}

bool VtermTerminal::cursor_visible() const {
  std::lock_guard lock(mutex_);
  return cursor_visible_;
}

std::pair<int, int> VtermTerminal::cursor() const {
  std::lock_guard lock(mutex_);
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return {pos.col + 1, pos.row + 1};
}

bool VtermTerminal::in_normal_mode() const {
  // Both sides of a pseudo-terminal share one set of modes.
  termios modes{};
  if (tcgetattr(master_, &modes) != 0) return false;
  return (modes.c_lflag & ICANON) != 0 && (modes.c_lflag & ECHO) != 0;
}

std::string VtermTerminal::output() const {
  std::lock_guard lock(mutex_);
  return output_;
}

int VtermTerminal::rows() const {
  std::lock_guard lock(mutex_);
  int rows = 0;
  int columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  return rows;
}

int VtermTerminal::columns() const {
  std::lock_guard lock(mutex_);
  int rows = 0;
  int columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  return columns;
}

void VtermTerminal::resize(int rows, int columns) {
  std::lock_guard lock(mutex_);
  vterm_set_size(vterm_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // The kernel signals the terminal's foreground process group.
  ioctl(master_, TIOCSWINSZ, &size);
}

std::optional<int> VtermTerminal::wait_for_exit(std::chrono::milliseconds timeout) {
  if (exit_status_) return exit_status_;
  if (child_ <= 0) return std::nullopt;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child_, &status, WNOHANG);
    if (done == child_) {
      exit_status_ = status_of(status);
      break;
    }
    if (done < 0 && errno != EINTR) return std::nullopt;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Let the last output reach the screen: it is all read once the slave
  // side is closed everywhere. The reader may be slow to get there on a
  // loaded machine; only a child of the program that keeps the terminal
  // open makes this wait its whole time.
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [this] { return hung_up_; });
  return exit_status_;
}

void VtermTerminal::kill(int signal) {
  if (child_ > 0 && !exit_status_) ::kill(child_, signal);
}

}  // namespace testing_support
