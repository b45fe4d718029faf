#include "examples/devices_demo/devices_demo.h"

#include <array>
#include <cstdint>

#include "platform/console/console.h"
#include "platform/machine/machine.h"
#include "winlib/files_and_devices.h"
#include "winlib/window_manager.h"

namespace devices_demo {

namespace {

constexpr const char* record_file = "DEMO.PAG";
constexpr const char* tune_file = "DEMO.TUN";

// An invoice-like page: a double frame, a title box, a table with ruled
// columns and a footer line.
void draw_page() {
  winlib::clear_print_page();
  winlib::draw_page_box(1, 1, 80, 60, 2, 0);
  winlib::draw_page_box(25, 3, 56, 5, 1, 0);
  winlib::print_page_at(30, 4, "Devices of the library");
  winlib::draw_page_horizontal_line(0xC3, 0xC4, 0xB4, 5, 76, 8);
  winlib::print_page_at(7, 7, "%-40s %10s %14s", "Item", "Count", "Price");
  const struct {
    const char* item;
    int count;
    int cents;
  } rows[] = {{"Print page drawing", 7, 1250}, {"Record files", 3, 990}, {"Tunes", 10, 75}};
  int line = 9;
  for (const auto& r : rows) {
    winlib::print_page_at(7, static_cast<std::int16_t>(line++), "%-40s %10d %11d.%02d", r.item,
                          r.count, r.cents / 100, r.cents % 100);
  }
  winlib::draw_page_vertical_line(0xC2, 0xB3, 0xC1, 48, 6, 12);
  winlib::draw_page_horizontal_line('-', '-', '-', 5, 76, 57);
  winlib::print_page_at(5, 58, "Printed with send_print_page; Esc stops it.");
}

void say(int line, const char* text) { winlib::print_at(3, static_cast<std::int16_t>(line), "%s", text); }

}  // namespace

int run_devices_demo() {
  std::array<char, 2> swap_drive{};
  winlib::init_window(1, 1, 1, swap_drive.data(), 1);
  winlib::draw_window(1, 1, 80, 25, 1, 0, 7, 0, 0, 0, 0, 0, 0);
  winlib::open_window(1, 8, 4, 72, 18, 2, 1, 15, 1, 1, 8, 0, 0, 0);
  winlib::print_at(20, 1, " Printer and speaker ");
  bool ok = true;

  draw_page();
  std::array<char, 4880> drawn{};
  winlib::save_print_page(drawn);
  say(3, "Print page drawn: boxes, lines and text.");

  // The record file must exist before a record can be written into it.
  winlib::make_file(record_file);
  std::int16_t status = winlib::write_page_record(0, record_file);
  if (status == 0) {
    winlib::clear_print_page();
    status = winlib::read_page_record(0, record_file);
  }
  std::array<char, 4880> loaded{};
  winlib::save_print_page(loaded);
  if (status == 0 && loaded == drawn) {
    say(4, "Stored in DEMO.PAG and loaded back: the same page.");
  } else {
    winlib::print_at(3, 4, "The record file failed: status %d.", status);
    ok = false;
  }

  say(5, "Printing the page (Esc stops it)...");
  status = winlib::send_print_page();
  if (status == 0) {
    say(6, "Printed.");
  } else if (status == static_cast<std::int16_t>(platform::key::esc)) {
    say(6, "Printing stopped with Esc.");
  } else {
    winlib::print_at(3, 6, "The printer answered status 0x%02X.", static_cast<unsigned>(status));
  }

  say(8, "Playing DEMO.TUN (any key stops it)...");
  status = winlib::play_tune_file(0, tune_file);
  if (status == 0) {
    say(9, "The tune played to its end.");
  } else if (winlib::io_error() == 0) {
    // A key's code can be any 16-bit value (a character typed with scan
    // code 0 is below 0x100); only a failure leaves an error behind.
    say(9, "The tune was stopped by a key.");
  } else {
    winlib::print_at(3, 9, "The tune file failed: status %d.", status);
    ok = false;
  }

  say(12, "Press any key to end.");
  platform::keyboard().read_key();
  winlib::close_window(1);
  winlib::end_window();
  platform::console().clear_screen();
  return ok ? 0 : 1;
}

}  // namespace devices_demo
