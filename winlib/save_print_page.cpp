// The whole print page to and from a caller's buffer.
#include <algorithm>

#include "winlib/files_and_devices.h"
#include "winlib/library_state.h"

namespace winlib {

static_assert(print_page_size == print_page_bytes);

char* save_print_page(char* buffer) {
  const PrintPage* page = library().print_page.get();
  if (page != nullptr && buffer != nullptr) std::copy(page->begin(), page->end(), buffer);
  return buffer;
}

void restore_print_page(const char* buffer) {
  PrintPage* page = library().print_page.get();
  if (page != nullptr && buffer != nullptr) {
    std::copy(buffer, buffer + print_page_bytes, page->begin());
  }
}

char* save_print_page(std::span<char> buffer) {
  if (buffer.size() < print_page_bytes) return nullptr;
  return save_print_page(buffer.data());
}

void restore_print_page(std::span<const char> buffer) {
  if (buffer.size() >= print_page_bytes) restore_print_page(buffer.data());
}

}  // namespace winlib
