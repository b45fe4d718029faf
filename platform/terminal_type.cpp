#include "platform/terminal_type.h"

#include <cstdlib>

#include <curses.h>
#include <term.h>

namespace platform {

namespace {

constexpr const char* run_headless =
    "; to run without a terminal, set WINLIB_SCREEN=headless and give the keys in a key script "
    "(WINLIB_KEYS)";

bool has_capability(const char* value) {
  return value != nullptr && value != reinterpret_cast<const char*>(-1) && *value != '\0';
}

}  // namespace

// Loads the description and frees it again, leaving the current terminal
// as it was.
std::string terminal_type_problem(const char* term, int fd) {
  const char* name = term != nullptr ? term : std::getenv("TERM");
  if (name == nullptr || *name == '\0') return std::string("TERM is not set") + run_headless;
  TERMINAL* const current = cur_term;
  int status = 0;
  if (setupterm(name, fd, &status) != OK) {
    return "unknown terminal type \"" + std::string(name) + "\"" + run_headless;
  }
  // A screen of windows needs the cursor placed anywhere; a terminal that
  // can only write on (dumb, a teletype) would show garbage.
  const bool addressable = has_capability(tigetstr("cup"));
  TERMINAL* const probe = cur_term;
  set_curterm(current);
  del_curterm(probe);
  if (!addressable) {
    return "the terminal type \"" + std::string(name) + "\" cannot place the cursor" + run_headless;
  }
  return {};
}

}  // namespace platform
