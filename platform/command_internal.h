// The internal commands of the command interpreter. Each is a function of
// its own, listed in the table of command_interpreter.cpp; a new command is a
// new function and a new row there. Internal to platform/.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Console;
class DosFiles;

struct CommandCall {
  Console& console;
  DosFiles& dos;
  std::vector<std::string> words;  // the arguments, split as split_command_line splits
  std::string_view tail;           // the line after the command name and one delimiter
  bool& echo;                      // the ECHO ON / OFF state
};

// 0 on success, non-zero on failure; messages go to the console.
int run_cls(CommandCall& call);
int run_echo(CommandCall& call);
int run_rem(CommandCall& call);

}  // namespace platform
