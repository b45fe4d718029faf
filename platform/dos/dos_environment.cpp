// The DOS environment block of the process.
#include "platform/dos/dos_environment.h"

#include <algorithm>

#include "platform/dos/dos_names.h"

namespace platform {

DosEnvironment::DosEnvironment(std::size_t size) : size_(size) {
  for (const auto& [name, value] :
       {std::pair{"COMSPEC", "C:\\COMMAND.COM"}, {"PATH", "C:\\DOS"}, {"PROMPT", "$P$G"}}) {
    if (!set(name, value)) break;  // a block too small for the start set keeps what fits
  }
}

std::optional<std::string> DosEnvironment::get(std::string_view name) const {
  const std::string key = dos_names::upper(name);
  for (const auto& [n, v] : entries_) {
    if (n == key) return v;
  }
  return std::nullopt;
}

std::size_t DosEnvironment::used() const {
  std::size_t bytes = 1;  // the 0 that ends the list
  for (const auto& [n, v] : entries_) bytes += n.size() + 1 + v.size() + 1;
  return bytes;
}

bool DosEnvironment::set(std::string_view name, std::string_view value) {
  const std::string key = dos_names::upper(name);
  const auto at = std::find_if(entries_.begin(), entries_.end(),
                               [&](const auto& e) { return e.first == key; });
  if (value.empty()) {
    if (at != entries_.end()) entries_.erase(at);
    return true;
  }
  const std::size_t old_bytes = at == entries_.end() ? 0 : at->first.size() + at->second.size() + 2;
  const std::size_t new_bytes = key.size() + value.size() + 2;
  if (used() - old_bytes + new_bytes > size_) return false;
  // As COMMAND.COM does it: the old string goes, the new one is put at the end.
  if (at != entries_.end()) entries_.erase(at);
  entries_.emplace_back(key, std::string(value));
  return true;
}

std::vector<std::uint8_t> DosEnvironment::block() const {
  std::vector<std::uint8_t> out;
  out.reserve(used());
  for (const auto& [n, v] : entries_) {
    out.insert(out.end(), n.begin(), n.end());
    out.push_back('=');
    out.insert(out.end(), v.begin(), v.end());
    out.push_back(0);
  }
  out.push_back(0);
  return out;
}

}  // namespace platform
