// FIND.
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/shell/command_files.h"
#include "platform/shell/command_interpreter.h"
#include "platform/shell/internal_commands.h"

namespace platform {

namespace {

// The error levels of FIND: a line found, none found, a bad line or file.
constexpr int find_found = 0;
constexpr int find_none = 1;
constexpr int find_error = 2;

struct FindSetup {
  bool invert = false;   // /V: the lines without the string
  bool count = false;    // /C: how many lines, not the lines
  bool numbers = false;  // /N: each line's number in brackets
  bool any_case = false; // /I
  std::string text;
  std::vector<std::string> files;
};

bool read_find_setup(std::string_view text, FindSetup& setup) {
  bool have_text = false;
  for (;;) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    if (text.empty()) break;
    if (text.front() == '"' && !have_text) {
      const auto close = text.find('"', 1);
      if (close == std::string_view::npos) return false;
      setup.text = std::string(text.substr(1, close - 1));
      have_text = true;
      text.remove_prefix(close + 1);
      continue;
    }
    std::string word = take_command_word(text);
    const std::string s = dos_names::upper(word);
    if (!have_text && s == "/V") {
      setup.invert = true;
    } else if (!have_text && s == "/C") {
      setup.count = true;
    } else if (!have_text && s == "/N") {
      setup.numbers = true;
    } else if (!have_text && s == "/I") {
      setup.any_case = true;
    } else if (have_text) {
      setup.files.push_back(std::move(word));
    } else {
      return false;
    }
  }
  return have_text;
}

// Shows the lines of one input that match; how many matched.
int find_in(CommandCall& call, const FindSetup& setup, const std::vector<std::string>& lines,
            const std::string& heading) {
  const std::string wanted = setup.any_case ? dos_names::upper(setup.text) : setup.text;
  int matched = 0;
  std::vector<std::string> shown;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string line = setup.any_case ? dos_names::upper(lines[n]) : lines[n];
    if ((line.find(wanted) != std::string::npos) == setup.invert) continue;
    ++matched;
    if (!setup.count)
      shown.push_back(setup.numbers ? "[" + std::to_string(n + 1) + "]" + lines[n] : lines[n]);
  }
  if (setup.count) {
    call.out.line(heading.empty() ? std::to_string(matched)
                                  : heading + ": " + std::to_string(matched));
    return matched;
  }
  if (!heading.empty()) call.out.line(heading);
  for (const std::string& s : shown) call.out.line(s);
  return matched;
}

}  // namespace

// FIND [/V] [/C] [/N] [/I] "text" [file...]: the lines of its input, or of
// each file under a "---------- NAME" heading, that hold the text. The
// error level: 0 when a line was found, 1 when none, 2 for a bad line or a
// file that cannot be read.
int run_find(CommandCall& call) {
  FindSetup setup;
  if (!read_find_setup(call.tail, setup)) {
    return call.refuse("FIND: Parameter format not correct", find_error);
  }
  int matched = 0;
  bool failed = false;
  if (setup.files.empty()) {
    std::vector<std::string> lines;
    if (!read_input_lines(call.in, lines)) {
      return call.refuse("FIND: Insufficient memory", find_error);
    }
    matched = find_in(call, setup, lines, "");
  }
  for (const std::string& name : setup.files) {
    const auto f = open_dos_file(call.dos, name, "rb");
    if (!f) {
      call.message("File not found - " + dos_names::upper(name));
      failed = true;
      continue;
    }
    CommandInput file_in(f->get());
    std::vector<std::string> lines;
    if (!read_input_lines(file_in, lines)) {
      call.message("FIND: Insufficient memory");
      failed = true;
      continue;
    }
    call.out.line("");
    matched += find_in(call, setup, lines, "---------- " + dos_names::upper(name));
  }
  call.shell.set_error_level(failed ? find_error : matched > 0 ? find_found : find_none);
  return failed || call.out.failed() ? 1 : 0;
}

}  // namespace platform
