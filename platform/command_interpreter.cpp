// One command line: a drive switch, an internal command from the table, or
// a program looked up as DOS looks it up.
#include "platform/command_interpreter.h"

#include <array>

#include "platform/command_internal.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"

namespace platform {

namespace {

struct InternalCommand {
  std::string_view name;
  int (*run)(CommandCall&);
};

constexpr std::array internal_commands = {
    InternalCommand{"CLS", run_cls},
    InternalCommand{"ECHO", run_echo},
    InternalCommand{"REM", run_rem},
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Characters that end the name of an internal command without a blank, as
// in "CD\", "CD..", "ECHO." and "DIR/W".
bool ends_command_name(char c) {
  return is_blank(c) || std::string_view("\\/.:;,+=[]\"").find(c) != std::string_view::npos;
}

const InternalCommand* find_internal(std::string_view line, std::size_t& name_length) {
  std::size_t n = 0;
  while (n < line.size() && is_letter(line[n])) ++n;
  if (n < line.size() && !ends_command_name(line[n])) return nullptr;
  for (const InternalCommand& c : internal_commands) {
    if (dos_names::iequals(line.substr(0, n), c.name)) {
      name_length = n;
      return &c;
    }
  }
  return nullptr;
}

}  // namespace

std::vector<std::string> split_command_line(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i >= line.size()) break;
    std::string word;
    bool quoted = false;
    for (; i < line.size() && (quoted || !is_blank(line[i])); ++i) {
      if (line[i] == '"') {
        quoted = !quoted;
      } else {
        word += line[i];
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

int CommandInterpreter::run(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  while (!line.empty() && (is_blank(line.front()) || line.front() == '@')) line.remove_prefix(1);
  if (line.empty()) return 0;

  std::size_t name_length = 0;
  if (const InternalCommand* c = find_internal(line, name_length)) {
    std::string_view rest = line.substr(name_length);
    std::string_view tail = rest;
    if (!tail.empty() && is_blank(tail.front())) tail.remove_prefix(1);
    CommandCall call{console_, dos_, split_command_line(rest), tail, echo_};
    return c->run(call);
  }

  std::vector<std::string> words = split_command_line(line);
  if (words.empty()) return 0;  // a line of empty quotes

  // "X:" makes drive X current.
  const std::string& first = words.front();
  if (first.size() == 2 && is_letter(first[0]) && first[1] == ':') {
    const int drive = dos_names::upper(first)[0] - 'A';
    if (!dos_.is_mapped(drive)) {
      console_.write_text("Invalid drive\r\n");
      return 1;
    }
    dos_.select_drive(drive);
    return 0;
  }

  const std::string name = std::move(words.front());
  words.erase(words.begin());
  return run_external(name, words);
}

}  // namespace platform
