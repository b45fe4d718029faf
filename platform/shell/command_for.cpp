// FOR %V IN (set) DO command.
#include <string>
#include <vector>

#include "platform/base/base.h"
#include "platform/dos/dos_files.h"
#include "platform/shell/command_files.h"
#include "platform/shell/command_interpreter.h"
#include "platform/shell/internal_commands.h"

namespace platform {

namespace {

// The next word up to a delimiter or a parenthesis.
std::string_view for_word(std::string_view& text) {
  skip_parameter_delimiters(text);
  std::size_t n = 0;
  while (n < text.size() && !is_parameter_delimiter(text[n]) && text[n] != '(') ++n;
  const std::string_view word = text.substr(0, n);
  text.remove_prefix(n);
  return word;
}

// The values of the set: each item as it stands, or for an item with
// wildcards the ordinary files it names, with the directory as typed.
std::vector<std::string> set_values(const DosFiles& dos, std::string_view set) {
  std::vector<std::string> values;
  for (const std::string& item : split_batch_parameters(set)) {
    if (!dos_names::has_wildcard(item)) {
      values.push_back(item);
      continue;
    }
    const std::string dir = split_path(item).dir;
    for (const FoundFile& f : matching_files(dos, item)) values.push_back(dir + f.name);
  }
  return values;
}

// The command with every %V (the variable's character, with case) replaced.
std::string put_in(std::string_view command, char variable, std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < command.size(); ++i) {
    if (command[i] == '%' && i + 1 < command.size() && command[i + 1] == variable) {
      out += value;
      ++i;
    } else {
      out += command[i];
    }
  }
  return out;
}

}  // namespace

// FOR %V IN (set) DO command runs the command once for each value of the
// set, %V replaced by it (in a batch file written %%V). A set item with
// wildcards stands for the files it names, found before the first command
// runs (files the command makes are not visited); a GOTO ends the loop.
// FOR inside FOR is refused, as DOS refuses it. The result is that of the
// last command run.
int run_for(CommandCall& call) {
  std::string_view text = call.tail;
  skip_parameter_delimiters(text);
  if (text.size() < 2 || text[0] != '%' || is_parameter_delimiter(text[1]) || text[1] == '%') {
    call.message("Syntax error");
    return 1;
  }
  const char variable = text[1];
  text.remove_prefix(2);
  if (!text.empty() && !is_parameter_delimiter(text.front())) {
    call.message("Syntax error");
    return 1;
  }
  if (!dos_names::iequals(for_word(text), "IN")) {
    call.message("Syntax error");
    return 1;
  }
  skip_parameter_delimiters(text);
  const auto close = text.find(')');
  if (text.empty() || text.front() != '(' || close == std::string_view::npos) {
    call.message("Syntax error");
    return 1;
  }
  const std::string_view set = text.substr(1, close - 1);
  text.remove_prefix(close + 1);
  if (!dos_names::iequals(for_word(text), "DO")) {
    call.message("Syntax error");
    return 1;
  }
  skip_parameter_delimiters(text);
  if (text.empty()) {
    call.message("Syntax error");
    return 1;
  }
  {
    std::string_view first = text;
    while (!first.empty() && first.front() == '@') first.remove_prefix(1);
    if (dos_names::iequals(for_word(first), "FOR")) {
      call.message("FOR cannot be nested");
      return 1;
    }
  }

  call.counts = false;
  int result = 0;
  for (const std::string& value : set_values(call.dos, set)) {
    check_signals();
    const std::string command = put_in(text, variable, value);
    if (command.size() > command_line_max) {
      call.message("Command line too long");
      return 1;
    }
    bool counts = true;
    const long offset = call.batch != nullptr ? call.batch->offset : 0;
    const int r = call.shell.run_command_text(command, call.out, call.in, call.batch, counts);
    if (counts || r != 0) {
      result = r;
      call.counts = true;
    }
    // A GOTO, EXIT or batch file run by the command ends the loop, as in DOS.
    if (call.batch != nullptr &&
        (call.batch->ended || call.batch->chain || call.batch->offset != offset))
      break;
  }
  return result;
}

}  // namespace platform
