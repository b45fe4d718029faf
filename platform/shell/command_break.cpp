// BREAK and VERIFY: two ON / OFF states that DOS keeps and shows.
#include "platform/dos/dos_files.h"
#include "platform/shell/command_interpreter.h"
#include "platform/shell/internal_commands.h"

namespace platform {

namespace {

// NAME shows "NAME is on" or "NAME is off"; NAME ON and NAME OFF set it.
int on_off(CommandCall& call, bool& state, std::string_view name) {
  if (call.words.empty()) {
    call.out.line(std::string(name) + (state ? " is on" : " is off"));
    return call.out.failed() ? 1 : 0;
  }
  if (call.words.size() == 1 && dos_names::iequals(call.words.front(), "ON")) {
    state = true;
  } else if (call.words.size() == 1 && dos_names::iequals(call.words.front(), "OFF")) {
    state = false;
  } else {
    call.message("Must specify ON or OFF");
    return 1;
  }
  return 0;
}

}  // namespace

// BREAK [ON|OFF]: Ctrl+C is looked for between the lines of a batch file
// and at every console read whatever the state; it is kept for DOS's sake.
int run_break(CommandCall& call) { return on_off(call, call.shell.break_on, "BREAK"); }

// VERIFY [ON|OFF]: the host's file system checks its writes itself.
int run_verify(CommandCall& call) { return on_off(call, call.shell.verify_on, "VERIFY"); }

}  // namespace platform
