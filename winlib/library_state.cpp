#include "winlib/library_state.h"

#include <cstring>

namespace winlib {

std::int16_t WindowState::word(std::size_t index) const {
  const auto lo = static_cast<std::uint16_t>(bytes.at(index * 2));
  const auto hi = static_cast<std::uint16_t>(bytes.at(index * 2 + 1));
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

void WindowState::set_word(std::size_t index, std::int16_t value) {
  const auto u = static_cast<std::uint16_t>(value);
  bytes.at(index * 2) = static_cast<std::uint8_t>(u & 0xFF);
  bytes.at(index * 2 + 1) = static_cast<std::uint8_t>(u >> 8);
}

WindowParams WindowState::params_at(std::size_t first) const {
  WindowParams p;
  p.left = word(first + 0);
  p.top = word(first + 1);
  p.right = word(first + 2);
  p.bottom = word(first + 3);
  p.frame_style = word(first + 4);
  p.shadow_kind = word(first + 5);
  p.foreground = word(first + 6);
  p.background = word(first + 7);
  p.shadow_position = word(first + 8);
  p.shadow_foreground = word(first + 9);
  p.shadow_background = word(first + 10);
  p.frame_char = word(first + 11);
  p.fill_char = word(first + 12);
  p.number = word(first + 13);
  return p;
}

void WindowState::set_params_at(std::size_t first, const WindowParams& p) {
  set_word(first + 0, p.left);
  set_word(first + 1, p.top);
  set_word(first + 2, p.right);
  set_word(first + 3, p.bottom);
  set_word(first + 4, p.frame_style);
  set_word(first + 5, p.shadow_kind);
  set_word(first + 6, p.foreground);
  set_word(first + 7, p.background);
  set_word(first + 8, p.shadow_position);
  set_word(first + 9, p.shadow_foreground);
  set_word(first + 10, p.shadow_background);
  set_word(first + 11, p.frame_char);
  set_word(first + 12, p.fill_char);
  set_word(first + 13, p.number);
}

bool LibraryState::started() const {
  if (!work_image || !saved_image || !print_page || !page_buffer || !directory) return false;
  for (const auto& p : swap_paths) {
    if (!p) return false;
  }
  return true;
}

void LibraryState::release_buffers() {
  work_image.reset();
  saved_image.reset();
  print_page.reset();
  page_buffer.reset();
  directory.reset();
  for (auto& p : swap_paths) p.reset();
}

LibraryState& library() {
  static LibraryState state;
  return state;
}

bool is_swap_path(const char* dos_path) {
  const LibraryState& s = library();
  for (std::size_t i = 0; i < swap_file_count; ++i) {
    if (s.swap_paths[i] && !s.swap_host_paths[i].empty() &&
        std::strcmp(s.swap_paths[i]->data(), dos_path) == 0)
      return true;
  }
  return false;
}

const char* swap_path(SwapFile file) {
  const auto& buffer = library().swap_paths.at(file);
  return buffer ? buffer->data() : "";
}

}  // namespace winlib
