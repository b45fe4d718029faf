#include "platform/terminal_type.h"

#include <curses.h>
#include <term.h>

namespace platform {

// Loads the description and frees it again, leaving the current terminal
// as it was.
bool terminal_type_known(const char* term, int fd) {
  TERMINAL* const current = cur_term;
  int status = 0;
  if (setupterm(term, fd, &status) != OK) return false;
  TERMINAL* const probe = cur_term;
  set_curterm(current);
  del_curterm(probe);
  return true;
}

}  // namespace platform
