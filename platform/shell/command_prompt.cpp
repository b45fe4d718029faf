// PROMPT and PATH, two commands that set a variable of the environment, and
// the prompt they make.
#include <ctime>

#include "platform/dos/dos_files.h"
#include "platform/shell/command_interpreter.h"
#include "platform/shell/internal_commands.h"

namespace platform {

namespace {

std::string two_digits(int n) {
  return std::string(1, static_cast<char>('0' + n / 10 % 10)) + static_cast<char>('0' + n % 10);
}

// Sets a variable, or removes it when value is empty; messages as SET's.
int set_variable(CommandCall& call, std::string_view name, std::string_view value) {
  if (!call.shell.environment().set(name, value)) {
    call.message("Out of environment space");
    return 1;
  }
  return 0;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

// The $ codes of DOS's PROMPT: $P drive and directory, $N drive, $G >, $L <,
// $B |, $Q =, $$ $, $_ a new line, $T time, $D date, $V the version, $H a
// backspace, $E Esc. Other $ codes show nothing. No PROMPT: "$N$G".
std::string CommandInterpreter::prompt_text() const {
  const std::string pattern = environment_.get("PROMPT").value_or("$N$G");
  const Result<std::string> dir = dos_.current_directory();
  const std::string drive(1, static_cast<char>('A' + dos_.current_drive()));
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '$') {
      out += pattern[i];
      continue;
    }
    if (++i == pattern.size()) break;
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    switch (dos_names::upper(std::string_view(&pattern[i], 1))[0]) {
      case 'P': out += dir ? dir.value : drive + ":"; break;
      case 'N': out += drive; break;
      case 'G': out += '>'; break;
      case 'L': out += '<'; break;
      case 'B': out += '|'; break;
      case 'Q': out += '='; break;
      case '$': out += '$'; break;
      case '_': out += "\r\n"; break;
      case 'H': out += '\b'; break;
      case 'E': out += '\x1B'; break;
      case 'V': out += dos_version_text; break;
      case 'T':
        out += two_digits(t.tm_hour) + ":" + two_digits(t.tm_min) + ":" + two_digits(t.tm_sec) +
               ".00";
        break;
      case 'D': {
        static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        out += std::string(days[t.tm_wday % 7]) + " " + two_digits(t.tm_mon + 1) + "-" +
               two_digits(t.tm_mday) + "-" + std::to_string(t.tm_year + 1900);
        break;
      }
      default: break;
    }
  }
  return out;
}

// PROMPT text sets the prompt; PROMPT alone goes back to the default.
int run_prompt(CommandCall& call) {
  return set_variable(call, "PROMPT", trimmed(call.tail));
}

// PATH shows the search path ("No Path" when there is none); "PATH ;"
// clears it; PATH dirs sets it, in upper case as DOS keeps it.
int run_path(CommandCall& call) {
  const std::string_view text = trimmed(call.tail);
  if (text.empty()) {
    const auto path = call.shell.environment().get("PATH");
    call.out.line(path && !path->empty() ? "PATH=" + *path : std::string("No Path"));
    return call.out.failed() ? 1 : 0;
  }
  if (text == ";") return set_variable(call, "PATH", "");
  return set_variable(call, "PATH", dos_names::upper(text));
}

}  // namespace platform
