// The whole print page to and from a caller's buffer.
#include <algorithm>

#include "winlib/files_and_devices.h"
#include "winlib/library_state.h"

namespace winlib {

static_assert(print_page_size == 4880);

char* save_print_page(std::span<char, 4880> buffer) {
  if (const PrintPage* page = library().print_page.get()) {
    std::copy(page->begin(), page->end(), buffer.begin());
  }
  return buffer.data();
}

void restore_print_page(std::span<const char, 4880> buffer) {
  if (PrintPage* page = library().print_page.get()) {
    std::copy(buffer.begin(), buffer.end(), page->begin());
  }
}

}  // namespace winlib
