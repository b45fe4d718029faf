#include "platform/machine/bottom_notice.h"

#include <array>
#include <chrono>
#include <string>

#include "platform/machine/machine.h"

namespace platform {

namespace {

constexpr std::uint8_t notice_attribute = 0x70;  // black on grey, as a status line
constexpr auto shown_for = std::chrono::milliseconds(1000);
constexpr auto poll_step = std::chrono::milliseconds(20);

}  // namespace

void show_notice(Machine& m, std::string_view text) {
  std::string shown = " " + std::string(text) + " ";
  if (shown.size() > static_cast<std::size_t>(screen_columns)) shown.resize(screen_columns);

  // The bottom row, kept and put back: the program's screen is as it was.
  std::array<std::uint8_t, 2 * screen_columns> kept{};
  for (int x = 1; x <= screen_columns; ++x) {
    kept[static_cast<std::size_t>(2 * (x - 1))] = m.console.char_at(x, screen_rows);
    kept[static_cast<std::size_t>(2 * (x - 1) + 1)] = m.console.attr_at(x, screen_rows);
  }
  const int first = (screen_columns - static_cast<int>(shown.size())) / 2 + 1;
  for (std::size_t i = 0; i < shown.size(); ++i)
    m.console.put_cell(first + static_cast<int>(i), screen_rows,
                       static_cast<std::uint8_t>(shown[i]), notice_attribute);
  m.console.flush();
  if (m.terminal) {
    SystemClock clock;
    const auto end = clock.now() + shown_for;
    while (clock.now() < end && !m.keyboard.source().key_waiting()) {
      check_signals();
      clock.sleep(poll_step);
    }
  }
  for (int x = 1; x <= screen_columns; ++x)
    m.console.put_cell(x, screen_rows, kept[static_cast<std::size_t>(2 * (x - 1))],
                       kept[static_cast<std::size_t>(2 * (x - 1) + 1)]);
  // Shown at once: the read that took the key waits for the next one
  // without showing the screen again.
  m.console.flush();
}

}  // namespace platform
