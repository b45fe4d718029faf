// The print page: 60 lines of 80 characters, then a NUL.
#include <algorithm>

#include "winlib/library_state.h"
#include "winlib/window_manager.h"

namespace winlib {

std::int16_t clear_print_page() {
  PrintPage* page = library().print_page.get();
  if (page == nullptr) return 0;  // stopped: there is no page to clear
  std::fill_n(page->begin(), print_page_text, ' ');
  (*page)[print_page_text] = '\0';
  return 0;
}

}  // namespace winlib
