// SET: the DOS environment of the process.
#include "platform/dos/dos_files.h"
#include "platform/shell/command_interpreter.h"
#include "platform/shell/internal_commands.h"

namespace platform {

// SET lists the environment; SET NAME=value sets NAME (upper-cased; the
// value as typed, trailing blanks included, as DOS keeps them); SET NAME=
// removes it. A name without "=" is a syntax error, a value that does not
// fit "Out of environment space"; both fail and change nothing.
int run_set(CommandCall& call) {
  std::string_view text = call.tail;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  DosEnvironment& environment = call.shell.environment();
  if (text.find_first_not_of(" \t") == std::string_view::npos) {
    for (const auto& [name, value] : environment.entries()) call.out.line(name + "=" + value);
    return call.out.failed() ? 1 : 0;
  }
  const auto equals = text.find('=');
  if (equals == std::string_view::npos || equals == 0) {
    call.message("Syntax error");
    return 1;
  }
  if (!environment.set(text.substr(0, equals), text.substr(equals + 1))) {
    call.message("Out of environment space");
    return 1;
  }
  return 0;
}

}  // namespace platform
