// Texts in the installer's fixed-size slots. A copy never runs past its slot;
// a command line or a path that does not fit is refused rather than cut, so
// that a cut line can never run or delete something else.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/dos/dos_files.h"

namespace installer {

// The text of a slot, up to its terminator (the whole slot when it has none).
template <std::size_t N>
std::string_view slot_text(const std::array<char, N>& slot) {
  const auto end = std::find(slot.begin(), slot.end(), '\0');
  return std::string_view(slot.data(), static_cast<std::size_t>(end - slot.begin()));
}

// Copies n characters. A plain loop: with the size held to the slot, GCC's
// overread check still takes a short string's copy for a 255-byte read.
inline void copy_chars(const char* from, std::size_t n, char* to) {
  for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
}

// Stores text in the slot, cut to what it can hold with its terminator.
// Returns true when the whole text fitted.
template <std::size_t N>
bool set_slot(std::array<char, N>& slot, std::string_view text) {
  static_assert(N > 0);
  const std::size_t n = std::min(text.size(), N - 1);
  copy_chars(text.data(), n, slot.data());
  std::fill(slot.begin() + static_cast<std::ptrdiff_t>(n), slot.end(), '\0');
  return n == text.size();
}

// Joins the parts into the slot. False when they do not fit: the slot then
// holds as much of them as fits, to be shown, never to be run.
template <std::size_t N>
bool compose(std::array<char, N>& slot, std::initializer_list<std::string_view> parts) {
  std::size_t total = 0;
  for (std::string_view p : parts) total += p.size();
  std::size_t at = 0;
  for (std::string_view p : parts) {
    const std::size_t n = std::min(p.size(), N - 1 - at);
    copy_chars(p.data(), n, slot.data() + at);
    at += n;
  }
  std::fill(slot.begin() + static_cast<std::ptrdiff_t>(at), slot.end(), '\0');
  return total <= N - 1;
}

// Upper case as DOS has it: a-z only, whatever the host's locale.
inline void upper_case(std::span<char> text) {
  for (char& c : text) {
    if (c == '\0') return;
    c = platform::dos_names::upper_char(c);
  }
}

}  // namespace installer
