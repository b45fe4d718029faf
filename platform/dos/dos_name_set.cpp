#include "platform/dos/dos_name_set.h"

#include <algorithm>
#include <limits>

#include "platform/dos/dos_names.h"

namespace platform {

namespace {

bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::size_t fnv1a(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return static_cast<std::size_t>(h ^ (h >> 29));
}

// FNV-1a of the ASCII upper case, without a copy: most names are ASCII.
std::size_t fnv1a_upper(std::string_view ascii) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : ascii) {
    h ^= static_cast<unsigned char>(dos_names::upper_char(c));
    h *= 0x100000001b3ull;
  }
  return static_cast<std::size_t>(h ^ (h >> 29));
}

}  // namespace

std::size_t NameSet::hash_of_dos(std::string_view dos_name) {
  if (is_ascii(dos_name)) return fnv1a_upper(dos_name);
  return fnv1a(dos_names::dos_upper(dos_name));
}

std::size_t NameSet::hash_of_host(std::string_view name) {
  if (is_ascii(name)) return fnv1a_upper(name);
  const auto bytes = dos_names::dos_bytes_of(name);
  return hash_of_dos(bytes ? std::string_view(*bytes) : name);
}

std::size_t NameSet::slot_of(std::string_view name) const {
  std::size_t found = slots_.size();
  if (slots_.empty() || name.find('\0') != std::string_view::npos) return found;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash_of_host(name) & mask;; i = (i + 1) & mask) {
    const std::uint32_t s = slots_[i];
    if (s == empty) return found;
    if (s != removed && name == name_at(s - first)) return i;
  }
}

bool NameSet::contains(std::string_view name) const { return slot_of(name) != slots_.size(); }

bool NameSet::insert(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  if (contains(name)) return false;
  if (chars_.size() + name.size() + 1 > std::numeric_limits<std::uint32_t>::max() - first)
    return false;  // 4 GiB of names in one folder: no host has such a folder
  if ((used_slots_ + 1) * 2 > slots_.size()) {
    // Removal marks go with the rebuild; the table doubles only when the
    // names themselves fill it.
    std::size_t size = slots_.empty() ? 16 : slots_.size();
    while ((count_ + 1) * 2 > size) size *= 2;
    rebuild(size);
  }
  const Place place = static_cast<Place>(chars_.size());
  chars_.append(name);
  chars_.push_back('\0');
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash_of_host(name) & mask;; i = (i + 1) & mask) {
    if (slots_[i] == empty || slots_[i] == removed) {
      if (slots_[i] == empty) ++used_slots_;
      slots_[i] = place + first;
      break;
    }
  }
  ++count_;
  return true;
}

bool NameSet::erase(std::string_view name) {
  const std::size_t i = slot_of(name);
  if (i == slots_.size()) return false;
  slots_[i] = removed;
  --count_;
  gap_bytes_ += name.size() + 1;
  // The block is packed again once half of it is gaps.
  if (gap_bytes_ * 2 > chars_.size()) rebuild(slots_.size());
  return true;
}

void NameSet::clear() {
  chars_.clear();
  chars_.shrink_to_fit();
  slots_.clear();
  slots_.shrink_to_fit();
  count_ = used_slots_ = gap_bytes_ = 0;
}

void NameSet::rebuild(std::size_t slot_count) {
  std::string chars;
  chars.reserve(chars_.size() - gap_bytes_);
  std::vector<std::uint32_t> slots(slot_count, empty);
  const std::size_t mask = slot_count - 1;
  for (const std::uint32_t s : slots_) {
    if (s == empty || s == removed) continue;
    const std::string_view name = name_at(s - first);
    const Place place = static_cast<Place>(chars.size());
    chars.append(name);
    chars.push_back('\0');
    for (std::size_t i = hash_of_host(name) & mask;; i = (i + 1) & mask) {
      if (slots[i] == empty) {
        slots[i] = place + first;
        break;
      }
    }
  }
  chars_ = std::move(chars);
  slots_ = std::move(slots);
  used_slots_ = count_;
  gap_bytes_ = 0;
}

}  // namespace platform
