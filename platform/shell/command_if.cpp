// IF [NOT] EXIST name command, IF [NOT] ERRORLEVEL n command and
// IF [NOT] text1==text2 command.
#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

#include "platform/shell/command_files.h"
#include "platform/shell/command_interpreter.h"
#include "platform/shell/internal_commands.h"
#include "platform/dos/dos_files.h"

namespace platform {

namespace {

// A word up to the next delimiter (blank, tab, ",", ";" or "="); quotes are
// ordinary characters, as DOS reads IF.
std::string_view next_word(std::string_view& text) {
  skip_parameter_delimiters(text);
  std::size_t n = 0;
  while (n < text.size() && !is_parameter_delimiter(text[n])) ++n;
  const std::string_view word = text.substr(0, n);
  text.remove_prefix(n);
  return word;
}

// "dir\NUL" is DOS's way of asking whether a directory exists (a device
// is wherever its directory is); any other name is an ordinary file (a
// pattern: one of them) that must be there.
bool exists_for_if(const DosFiles& dos, std::string_view name) {
  if (DosFiles::is_device_name(name)) return dos.exists(name);
  return !matching_files(dos, name).empty();
}

// The number of IF ERRORLEVEL: digits only; nullopt for anything else. A
// number past 255 is kept as 256, which no error level reaches.
std::optional<int> level_number(std::string_view word) {
  if (word.empty() || word.size() > 9 ||
      word.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  int level = 0;
  std::from_chars(word.data(), word.data() + word.size(), level);
  return std::min(level, 256);
}

}  // namespace

// IF [NOT] EXIST name command, IF [NOT] ERRORLEVEL n command (true when the
// error level is n or more) and IF [NOT] string1==string2 command, read as
// DOS reads them: string1 ends at a delimiter and whatever stands between it
// and the "==" is passed over; the strings are compared with case. A test
// with no command after it does nothing.
int run_if(CommandCall& call) {
  std::string_view text = call.tail;
  std::string_view word = next_word(text);
  const bool negate = dos_names::iequals(word, "NOT");
  if (negate) word = next_word(text);

  bool holds = false;
  bool syntax_ok = !word.empty();
  if (dos_names::iequals(word, "EXIST")) {
    // A quoted name keeps its blanks ("C:\MY DIR\A.TXT"), as every
    // command reads its names.
    const std::string name = take_command_word(text);
    syntax_ok = !name.empty();
    holds = syntax_ok && exists_for_if(call.dos, name);
  } else if (dos_names::iequals(word, "ERRORLEVEL")) {
    const std::optional<int> level = level_number(next_word(text));
    syntax_ok = level.has_value();
    holds = syntax_ok && call.shell.error_level() >= *level;
  } else if (syntax_ok) {
    const std::string_view left = word;
    const auto equals = text.find("==");
    if (equals == std::string_view::npos) {
      syntax_ok = false;
    } else {
      text.remove_prefix(equals + 2);
      const std::string_view right = next_word(text);
      syntax_ok = !right.empty();
      holds = left == right;
    }
  }
  if (!syntax_ok) {
    call.message("Syntax error");
    return 1;
  }
  skip_parameter_delimiters(text);
  if (holds == negate || text.empty()) {
    call.counts = false;
    return 0;
  }
  return call.shell.run_command_text(text, call.out, call.in, call.batch, call.counts);
}

}  // namespace platform
