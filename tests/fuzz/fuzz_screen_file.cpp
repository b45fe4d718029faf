// The screen-file loader, the installer's title screen and the picture
// conversion over any bytes. show_screen_file shows screen n exactly when
// the file holds it whole, and then every non-blank byte of the page stands
// in its cell; the title screen draws whatever the title and the picture;
// a screen file turned into its picture and back gives the same bytes (NUL
// as blank), and a picture that converts gives the same screens again from
// its reverse.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "install/install_program.h"
#include "platform/machine/machine.h"
#include "tests/fuzz/support/working_folder.h"
#include "tools/screen_picture.h"
#include "winlib/window_manager.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

platform::KeyQueue* start() {
  fuzz_support::install_machine_on_working_folder();
  auto keys = std::make_unique<platform::KeyQueue>();
  platform::KeyQueue* raw = keys.get();
  platform::keyboard().set_source(std::move(keys));
  char swap_drive[] = "";
  check(winlib::init_window(6, 2, 2, swap_drive, 1) == 0);
  return raw;
}

void write_file(const char* name, const std::string& bytes) {
  std::FILE* f = std::fopen(name, "wb");
  if (f == nullptr) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), bytes.size(), 1, f) != 1) std::abort();
  std::fclose(f);
}

void check_screen_file(const std::string& file) {
  for (std::int16_t n = 0; n < 2; ++n) {
    winlib::draw_window(1, 1, 80, 25, 1, 0, 14, 1, 1, 0, 0, 0, 0);
    const std::int16_t r = winlib::show_screen_file(n, "install.scr");
    const bool whole = file.size() >= static_cast<std::size_t>(n + 1) * 2000;
    check(whole ? r == 0 : r != 0);
    if (!whole) continue;
    for (int y = 1; y <= 25; ++y) {
      for (int x = 1; x <= 80; ++x) {
        const auto c = static_cast<std::uint8_t>(file[static_cast<std::size_t>(n) * 2000 +
                                                       static_cast<std::size_t>((y - 1) * 80 + x - 1)]);
        if (c != 0 && c != ' ') check(platform::console().char_at(x, y) == c);
      }
    }
  }
}

void check_pictures(const std::string& bytes) {
  const std::size_t whole = bytes.size() / 2000 * 2000;
  if (whole > 0) {
    std::vector<std::uint8_t> screens(bytes.begin(), bytes.begin() + static_cast<long>(whole));
    std::string picture;
    check(screen_picture::screens_to_picture(screens, picture));
    const auto again = screen_picture::picture_to_screens(picture);
    for (auto& c : screens) c = c == 0 ? ' ' : c;
    check(again.bytes == screens);
  }
  const auto made = screen_picture::picture_to_screens(bytes);
  if (made.bytes.empty()) return;
  check(made.bytes.size() % 2000 == 0);
  std::string picture;
  check(screen_picture::screens_to_picture(made.bytes, picture));
  check(screen_picture::picture_to_screens(picture).bytes == made.bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::KeyQueue* keys = start();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // The first byte gives the title's length, at most 99; the rest is the file.
  const std::size_t title_length = size == 0 ? 0 : std::min<std::size_t>(data[0] % 100, size - 1);
  const std::string title = size == 0 ? "" : bytes.substr(1, title_length);
  const std::string file = size == 0 ? "" : bytes.substr(1 + title_length);
  write_file("install.scr", file);

  keys->push(platform::key_for_char(' '));
  installer::show_title_screen(title.c_str());
  check(keys->left() == 0);
  check_screen_file(file);
  check_pictures(bytes);
  return 0;
}
