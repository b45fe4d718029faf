#include "install/path_rules.h"

#include "platform/dos/dos_files.h"

namespace installer {

std::string_view without_final_backslash(std::string_view path) {
  auto trim = [&] {
    while (!path.empty() && path.back() == ' ') path.remove_suffix(1);
  };
  trim();
  const bool root = path == "\\" || (path.size() == 3 && platform::dos_names::has_drive_prefix(path));
  if (!root && !path.empty() && path.back() == '\\') path.remove_suffix(1);
  trim();
  return path;
}

std::size_t refused_dos_char(std::string_view path, bool drive_allowed) {
  constexpr std::string_view refused = " \"*+,;<=>?[]|:";
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (c == ':' && i == 1 && drive_allowed) continue;
    if (c < 0x20 || refused.find(static_cast<char>(c)) != std::string_view::npos) return i;
  }
  return std::string_view::npos;
}

}  // namespace installer
