// IF [NOT] EXIST name command, IF [NOT] ERRORLEVEL n command and
// IF [NOT] text1==text2 command.
#include <charconv>
#include <string>

#include "platform/shell/command_files.h"
#include "platform/shell/command_interpreter.h"
#include "platform/shell/command_internal.h"
#include "platform/dos/dos_files.h"

namespace platform {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

void skip_blanks(std::string_view& text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
}

std::string_view next_word(std::string_view& text) {
  skip_blanks(text);
  std::size_t n = 0;
  while (n < text.size() && !is_blank(text[n])) ++n;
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

}  // namespace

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
    const std::string_view number = next_word(text);
    int level = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), level);
    syntax_ok = !number.empty() && ec == std::errc() && end == number.data() + number.size() &&
                level >= 0;
    holds = syntax_ok && call.shell.error_level() >= level;
  } else if (syntax_ok) {
    // text1==text2, compared with case as DOS compares them; blanks around
    // the "==" are allowed.
    std::string_view rest(word.data(), static_cast<std::size_t>(text.data() + text.size() -
                                                                 word.data()));
    const auto equals = rest.find("==");
    if (equals == std::string_view::npos) {
      syntax_ok = false;
    } else {
      std::string_view left = rest.substr(0, equals);
      while (!left.empty() && is_blank(left.back())) left.remove_suffix(1);
      text = rest.substr(equals + 2);
      const std::string_view right = next_word(text);
      syntax_ok = !left.empty() && !right.empty() &&
                  left.find_first_of(" \t") == std::string_view::npos;
      holds = left == right;
    }
  }
  skip_blanks(text);
  if (!syntax_ok || text.empty()) {
    call.message("Syntax error");
    return 1;
  }
  if (holds == negate) {
    call.counts = false;
    return 0;
  }
  return call.shell.run_command_text(text, call.out, call.in, call.batch, call.counts);
}

}  // namespace platform
