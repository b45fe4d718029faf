// The text viewer and the text pages over any file. Input: byte 0 picks the
// wrap mode (bit 0) and the window (bits 1-2), byte 1 the number of keys
// (low four bits), then one byte a key (PgDn, PgUp or another key), then
// the file. Whatever the bytes: the viewer ends with 0 at Esc and writes
// nothing outside its window's inside; a page shown from the bytes writes
// nothing outside its window; format_page always stores a page that ends
// with its NUL inside the 2000 bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/console/keyboard.h"
#include "platform/machine/machine.h"
#include "tests/fuzz/support/working_folder.h"
#include "winlib/files_and_devices.h"
#include "winlib/window_manager.h"

namespace {

struct Box {
  std::int16_t left, top, right, bottom;
};

// Full screen, a dialog, one with no text area, one at the right edge.
constexpr std::array<Box, 4> boxes{{{1, 1, 80, 25}, {10, 5, 40, 15}, {20, 20, 24, 22}, {30, 2, 80, 25}}};

// Drive A: is the folder the fuzzer runs in, with the swap files in it.
void start() {
  fuzz_support::install_machine_on_working_folder();
  char swap_drive[4] = "";
  winlib::init_window(1, 2, 1, swap_drive, 1);
}

void write_file(const char* name, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(name, "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, size, 1, f) != 1) std::abort();
  std::fclose(f);
}

// Every cell outside the rectangle is as it was.
void check_outside(const platform::ScreenImage& before, int left, int top, int right, int bottom) {
  platform::ScreenImage after{};
  platform::console().capture(after);
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      if (x >= left && x <= right && y >= top && y <= bottom) continue;
      const std::size_t at = static_cast<std::size_t>((y - 1) * 160 + (x - 1) * 2);
      if (after[at] != before[at] || after[at + 1] != before[at + 1]) std::abort();
    }
  }
}

void paint() {
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) platform::console().put_cell(x, y, '.', 0x07);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = (start(), true);
  (void)started;
  if (size < 2) return 0;
  const std::int16_t wrap = data[0] & 1;
  const Box box = boxes[(data[0] >> 1) & 3];
  const std::size_t key_count = std::min<std::size_t>(data[1] & 0x0F, size - 2);
  std::vector<std::uint16_t> keys;
  for (std::size_t i = 0; i < key_count; ++i) {
    const std::uint8_t k = data[2 + i];
    keys.push_back(k % 3 == 0 ? platform::key::pgdn : k % 3 == 1 ? platform::key::pgup : platform::key::down);
  }
  keys.push_back(platform::key::esc);
  const std::uint8_t* file = data + 2 + key_count;
  const std::size_t file_size = size - 2 - key_count;
  write_file("VIEW.TXT", file, file_size);

  // The viewer.
  paint();
  winlib::draw_window(box.left, box.top, box.right, box.bottom, 2, 0, 14, 1, 1, 0, 0, 0, 0);
  platform::ScreenImage before{};
  platform::console().capture(before);
  platform::keyboard().set_source(std::make_unique<platform::KeyQueue>(keys));
  if (winlib::view_text_file("VIEW.TXT", wrap) != 0) std::abort();
  if (platform::keyboard().key_waiting()) std::abort();  // it ended at Esc
  check_outside(before, box.left + 1, box.top + 1, box.right - 1, box.bottom - 1);

  // The same bytes as page 0 of MENUTEMP.DAT and as a page file.
  std::array<std::uint8_t, 2000> page{};
  std::memcpy(page.data(), file, std::min(file_size, page.size()));
  if (winlib::write_file_block(page.data(), "MENUTEMP.DAT", 2000, 0) != 0) std::abort();
  paint();
  winlib::draw_window(box.left, box.top, box.right, box.bottom, 2, 0, 14, 1, 1, 0, 0, 0, 0);
  platform::console().capture(before);
  if (winlib::show_page(0, 3, 2) != 0) std::abort();
  if (winlib::show_page_file(0, "VIEW.TXT") != (file_size >= 2000 ? 0 : -1)) std::abort();
  check_outside(before, box.left, box.top, box.right, box.bottom);

  // Texts cut from the bytes at their NULs, stored as a page.
  std::string text(reinterpret_cast<const char*>(file), file_size);
  std::array<std::string, 3> texts;
  for (std::size_t i = 0, at = 0; i < texts.size() && at <= text.size(); ++i) {
    const std::size_t end = std::min(text.find('\0', at), text.size());
    texts[i] = text.substr(at, end - at);
    at = end + 1;
  }
  if (winlib::format_page(1, 3, texts[0].c_str(), texts[1].c_str(), texts[2].c_str()) != 0) {
    std::abort();
  }
  if (winlib::read_file_block(page.data(), "MENUTEMP.DAT", 2000, 2000) != 0) std::abort();
  const std::string expected = (texts[0] + "\r" + texts[1] + "\r" + texts[2] + "\r").substr(0, 1999);
  if (std::memcmp(page.data(), expected.data(), expected.size()) != 0) std::abort();
  for (std::size_t i = expected.size(); i < page.size(); ++i) {
    if (page[i] != 0) std::abort();
  }
  return 0;
}
