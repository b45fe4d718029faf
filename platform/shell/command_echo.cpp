// ECHO and REM.
#include "platform/shell/internal_commands.h"
#include "platform/dos/dos_files.h"

namespace platform {

// ECHO text shows the text; ECHO. an empty line; ECHO ON / ECHO OFF set the
// echo state and ECHO alone reports it. Exactly one character after the name
// is skipped, as DOS skips it: "ECHO ." shows ".", "ECHO  x" shows " x", and
// trailing blanks are shown.
int run_echo(CommandCall& call) {
  std::string_view text = call.after_name;
  if (!text.empty() && std::string_view(".:;,/[]+=").find(text.front()) != std::string_view::npos) {
    text.remove_prefix(1);
    call.out.line(text);
    return call.out.failed() ? 1 : 0;
  }
  if (!text.empty()) text.remove_prefix(1);  // the blank after the name
  std::string_view trimmed = text;
  while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t'))
    trimmed.remove_prefix(1);
  while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t'))
    trimmed.remove_suffix(1);
  if (trimmed.empty()) {
    call.out.line(call.echo ? "ECHO is on" : "ECHO is off");
  } else if (dos_names::iequals(trimmed, "ON")) {
    call.echo = true;
  } else if (dos_names::iequals(trimmed, "OFF")) {
    call.echo = false;
  } else {
    call.out.line(text);
  }
  return call.out.failed() ? 1 : 0;
}

// REM: a remark, nothing to do.
int run_rem(CommandCall&) { return 0; }

}  // namespace platform
