// MORE.
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/shell/command_interpreter.h"
#include "platform/shell/internal_commands.h"

namespace platform {

namespace {

// Screen lines a page of MORE shows before it asks: the screen's 25 less
// the question's.
constexpr std::size_t more_page = 24;
constexpr std::size_t screen_width = 80;

}  // namespace

// MORE: its input a screenful at a time, "-- More --" and a key (from the
// keyboard, whatever the input is) between them. Into a file or with no
// keyboard it writes the input straight through.
int run_more(CommandCall& call) {
  if (!call.words.empty()) {
    return call.refuse("MORE: Invalid parameter", 1);
  }
  std::vector<std::string> lines;
  if (!read_input_lines(call.in, lines)) {
    return call.refuse("MORE: Insufficient memory", 1);
  }
  Keyboard* keyboard = call.shell.keyboard();
  const bool paged = keyboard != nullptr && call.out.file() == nullptr && !call.shell.console_is_nul();
  std::size_t used = 0;
  for (const std::string& line : lines) {
    const std::size_t rows = line.empty() ? 1 : (line.size() + screen_width - 1) / screen_width;
    if (paged && used + rows > more_page) {
      call.out.write("-- More --");
      keyboard->end_run_at_ctrl_c(keyboard->read_key());
      call.out.line("");
      used = 0;
    }
    call.out.line(line);
    used += rows;
  }
  call.shell.set_error_level(0);
  return call.out.failed() ? 1 : 0;
}

}  // namespace platform
