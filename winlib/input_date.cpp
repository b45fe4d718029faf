#include <array>
#include <cstdint>
#include <cstdio>

#include "platform/machine/machine.h"
#include "winlib/input_widgets.h"

namespace winlib {

namespace {

constexpr int date_parts = 3;
// A piece is at most two digits in the field; this bound only keeps the
// conversion from overflowing on anything longer.
constexpr int piece_ceiling = 10'000;

// Two digits of a number for the field, "00" when it has more or is negative.
void two_digits(std::int16_t n, char* out) {
  if (n < 0 || n > 99) n = 0;
  out[0] = static_cast<char>('0' + n / 10);
  out[1] = static_cast<char>('0' + n % 10);
}

}  // namespace

std::int16_t input_date(std::int16_t* date, std::int16_t col, std::int16_t row) {
  if (date == nullptr) return 1;

  // "-32768/-32768/-32768" is the longest first output.
  std::array<char, 24> shown{};
  std::snprintf(shown.data(), shown.size(), "%2d/%2d/%2d", date[0], date[1], date[2]);
  platform::Console& con = platform::console();
  con.move_cursor(col, row);
  con.write_text(shown.data());

  std::array<char, 9> text{};
  two_digits(date[0], &text[0]);
  text[2] = '/';
  two_digits(date[1], &text[3]);
  text[5] = '/';
  two_digits(date[2], &text[6]);

  const std::int16_t result = edit_field(text.data(), "  /  /  ", "99 99 99", col, row, 0, 1);
  if (result != 0) return result;

  // Runs of "/" separate the pieces; the k-th piece goes into the k-th number.
  int part = 0;
  const char* p = text.data();
  while (part < date_parts) {
    while (*p == '/') ++p;
    if (*p == '\0') break;
    // The piece's leading digits give its value, as a decimal conversion does.
    int n = 0;
    bool in_digits = true;
    for (; *p != '\0' && *p != '/'; ++p) {
      in_digits = in_digits && *p >= '0' && *p <= '9';
      if (in_digits && n < piece_ceiling) n = n * 10 + (*p - '0');
    }
    date[part++] = static_cast<std::int16_t>(n);
  }
  return 0;
}

}  // namespace winlib
