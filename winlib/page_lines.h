// The lines of a text page: split at carriage returns, a run of them
// counting as one, so that no line is empty; the text ends at its NUL or at
// the end of the 2000 bytes, whichever comes first.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "winlib/library_state.h"

namespace winlib {

inline std::vector<std::string_view> page_lines(const PageBuffer& page) {
  std::vector<std::string_view> lines;
  const std::string_view text(page.data(), strnlen(page.data(), page.size()));
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\r', at), text.size());
    if (end > at) lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

}  // namespace winlib
