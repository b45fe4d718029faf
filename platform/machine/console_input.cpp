// The formatted read of standard input (scanf "%1s"): from the keyboard as
// DOS's cooked console input, or from a redirected file or pipe.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/base/base.h"
#include "platform/machine/machine.h"

namespace platform {

namespace {

using dos_names::is_blank;

// One line of cooked console input: echo at the cursor, Backspace takes
// back a character, Esc starts the line again, Enter ends it, Ctrl+C ends
// the run.
std::string read_console_line(Keyboard& keyboard, Console& console) {
  constexpr std::size_t line_max = 127;  // DOS's buffered input holds 127 characters
  std::string line;
  for (;;) {
    const std::uint16_t code = keyboard.read_key();
    keyboard.end_run_at_ctrl_c(code);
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
  // A wait like a wait for a key: the screen (the prompt before the read)
  // is shown first, not only once the writer has sent its line.
  machine().console.flush();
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
  // The rest of the line goes, up to a bound far past any answer: a source
  // with no line end (/dev/zero) would keep the read here for ever.
  constexpr int line_tail_max = 65536;
  for (int n = 0; n < line_tail_max && c != EOF && c != '\n'; ++n) c = next();
  return 1;
}

}  // namespace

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

}  // namespace platform
