// Names of the files that match a pattern, into a caller's table of 13-byte
// entries, in directory order.
#include <algorithm>
#include <cstring>

#include "platform/machine/machine.h"
#include "winlib/files_and_devices.h"
#include "winlib/library_state.h"

namespace winlib {

std::int16_t list_files(char (*names)[file_name_size], std::int16_t count, const char* pattern) {
  library().io_error = 0;
  if (names == nullptr || pattern == nullptr) return 1;
  // The read-only bit: ordinary and read-only files, no hidden or system
  // files, directories or volume label.
  const auto found = platform::dos().find_files(pattern, platform::attr::read_only);
  if (!found || found->empty()) return 1;
  // Entry 0 is filled whatever the count, as the table has room for one.
  const std::size_t wanted = std::max<std::size_t>(1, count > 0 ? static_cast<std::size_t>(count) : 1);
  const std::size_t filled = std::min(wanted, found->size());
  for (std::size_t i = 0; i < filled; ++i) {
    const std::string& name = (*found)[i].name;
    const std::size_t n = std::min(name.size(), file_name_size - 1);
    std::memcpy(names[i], name.data(), n);
    names[i][n] = '\0';
  }
  return 0;
}

}  // namespace winlib
