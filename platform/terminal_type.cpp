#include "platform/terminal_type.h"

#include <cstdlib>
#include <string_view>

#include <curses.h>
#include <term.h>

namespace platform {

namespace {

bool has_capability(const char* value) {
  return value != nullptr && value != reinterpret_cast<const char*>(-1) && *value != '\0';
}

// terminfo's padding ("$<5>", "$<2*/>"): delays for terminals of the past,
// which a terminal of today neither needs nor shows. Taken out.
std::string without_padding(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
      const std::size_t end = s.find('>', i + 2);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

}  // namespace

// Loads the description and frees it again, leaving the current terminal
// as it was.
std::string terminal_type_problem(const char* term, int fd) {
  const char* name = term != nullptr ? term : std::getenv("TERM");
  if (name == nullptr || *name == '\0') {
    return std::string("TERM is not set") + run_headless_hint;
  }
  TERMINAL* const current = cur_term;
  int status = 0;
  if (setupterm(name, fd, &status) != OK) {
    return "unknown terminal type \"" + std::string(name) + "\"" + run_headless_hint;
  }
  // A screen of windows needs the cursor placed anywhere; a terminal that
  // can only write on (dumb, a teletype) would show garbage.
  const bool addressable = has_capability(tigetstr("cup"));
  TERMINAL* const probe = cur_term;
  set_curterm(current);
  del_curterm(probe);
  if (!addressable) {
    return "the terminal type \"" + std::string(name) + "\" cannot place the cursor" +
           run_headless_hint;
  }
  return {};
}

std::string terminfo_string(const char* name) {
  const char* s = tigetstr(name);
  if (!has_capability(s)) return {};
  return without_padding(s);
}

int terminfo_number(const char* name) {
  const int n = tigetnum(name);
  return n < 0 ? -1 : n;
}

bool terminfo_flag(const char* name) { return tigetflag(name) > 0; }

std::string terminfo_with(const std::string& capability, int a, int b) {
  if (capability.empty()) return {};
  const char* s = tiparm(capability.c_str(), a, b);
  return s != nullptr ? without_padding(s) : std::string();
}

}  // namespace platform
