// The names of one host folder, held compactly: the bytes of every name in
// one block, each ended by a 0 byte, and an open-addressing table of their
// places keyed by the name as DOS compares it (its DOS bytes in DOS upper
// case), so that a name is found, added or taken out in constant time and a
// lookup of a DOS name visits only the few names that share its slot chain.
// A name costs its own length + 1 bytes and 8 bytes of table; no allocation
// per name. Internal to platform/.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class NameSet {
 public:
  // Adds a name; false when it is there already (exactly as spelled).
  bool insert(std::string_view name);
  // Takes a name out; false when it was not there.
  bool erase(std::string_view name);
  bool contains(std::string_view name) const;
  void clear();
  std::size_t size() const { return count_; }

  // The place of a name in the block: the name is name_at(place), a
  // 0-terminated string. Places stay valid until the next insert or erase.
  using Place = std::uint32_t;
  const char* name_at(Place place) const { return chars_.data() + place; }

  // Calls f(place) for the names that may equal a DOS name without regard
  // to case: every name that does, and a few others, which f tells apart.
  template <class F>
  void for_each_candidate(std::string_view dos_name, F&& f) const {
    if (slots_.empty()) return;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash_of_dos(dos_name) & mask;; i = (i + 1) & mask) {
      const std::uint32_t s = slots_[i];
      if (s == empty) return;
      if (s != removed) f(s - first);
    }
  }
  // Calls f(place) for every name, in no particular order.
  template <class F>
  void for_each(F&& f) const {
    for (const std::uint32_t s : slots_)
      if (s != empty && s != removed) f(s - first);
  }

  // The key a name is filed under: a host name's is that of its DOS bytes
  // in DOS upper case, so that it meets every DOS spelling of it.
  static std::size_t hash_of_host(std::string_view name);
  static std::size_t hash_of_dos(std::string_view dos_name);

 private:
  static constexpr std::uint32_t empty = 0;
  static constexpr std::uint32_t removed = 1;
  static constexpr std::uint32_t first = 2;  // a slot holds place + first

  // The slot that holds exactly this name; slots_.size() when none.
  std::size_t slot_of(std::string_view name) const;
  void rebuild(std::size_t slot_count);

  std::string chars_;                 // every name with its 0 byte, and the gaps of erased ones
  std::vector<std::uint32_t> slots_;  // a power of two long, at most half in use
  std::size_t count_ = 0;
  std::size_t used_slots_ = 0;        // names and removal marks
  std::size_t gap_bytes_ = 0;         // bytes of erased names in chars_
};

}  // namespace platform
