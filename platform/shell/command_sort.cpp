// SORT, and the reading of a filter's input that SORT, FIND and MORE share.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/shell/command_interpreter.h"
#include "platform/shell/internal_commands.h"

namespace platform {

bool read_input_lines(CommandInput& in, std::vector<std::string>& lines) {
  std::string line;
  std::size_t bytes = 0;
  bool any = false;
  // Typed lines end with Enter's CR.
  const bool typed = in.keyboard() != nullptr;
  for (int c = in.read_char(); c != -1 && c != 0x1A; c = in.read_char()) {
    if (++bytes > filter_input_max) return false;
    any = true;
    if (c == '\n' || (typed && c == '\r')) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      line.clear();
      any = false;
    } else {
      line += static_cast<char>(c);
    }
  }
  if (any) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return true;
}

// SORT [/R] [/+n]: the lines of its input in order, without regard to case,
// from column n (1 by default); /R backwards.
int run_sort(CommandCall& call) {
  bool reverse = false;
  std::size_t column = 0;
  for (const std::string& w : call.words) {
    const std::string s = dos_names::upper(w);
    if (s == "/R") {
      reverse = true;
    } else if (s.size() > 2 && s.compare(0, 2, "/+") == 0 &&
               s.find_first_not_of("0123456789", 2) == std::string::npos && s.size() <= 6) {
      column = static_cast<std::size_t>(std::max(1, std::stoi(s.substr(2))) - 1);
    } else {
      return call.refuse("SORT: Invalid parameter", 1);
    }
  }
  std::vector<std::string> lines;
  if (!read_input_lines(call.in, lines)) {
    return call.refuse("SORT: Insufficient memory", 1);
  }
  const auto key = [column](const std::string& line) {
    return dos_names::upper(column < line.size() ? std::string_view(line).substr(column)
                                                 : std::string_view());
  };
  std::stable_sort(lines.begin(), lines.end(), [&](const std::string& a, const std::string& b) {
    return reverse ? key(b) < key(a) : key(a) < key(b);
  });
  for (const std::string& line : lines) call.out.line(line);
  call.shell.set_error_level(0);
  return call.out.failed() ? 1 : 0;
}

}  // namespace platform
