#include <array>
#include <cstdint>
#include <cstdio>

#include "winlib/input_widgets.h"

namespace winlib {

namespace {

// Room for the widest field (10 characters) and its terminator.
constexpr std::size_t number_buffer = 12;
// Anything beyond this is out of every accepted range; conversion stops
// growing there so that no digit string can overflow.
constexpr std::int64_t conversion_ceiling = 100'000'000'000;

// Characters of the decimal text of v, minus sign included.
int decimal_length(std::int64_t v) {
  int length = v < 0 ? 2 : 1;
  std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  while (magnitude >= 10) {
    magnitude /= 10;
    ++length;
  }
  return length;
}

// Decimal conversion of typed text: an optional leading minus, then digits up
// to the first other character. A lone "-" and an empty text give 0.
std::int64_t convert_decimal(const char* text) {
  bool negative = false;
  if (*text == '-') {
    negative = true;
    ++text;
  }
  std::int64_t n = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    if (n < conversion_ceiling) n = n * 10 + (*text - '0');
  }
  return negative ? -n : n;
}

// The steps both number fields share; limit is the largest magnitude stored.
template <typename Int>
std::int16_t input_number(Int* value, std::int16_t width, int max_field_width, std::int64_t limit,
                          std::int16_t col, std::int16_t row) {
  // Widths outside the routine's range cannot be built in its buffers: 1 as
  // for a missing work buffer, nothing shown, the variable untouched.
  if (value == nullptr || width < 1 || width > max_field_width) return 1;
  if (decimal_length(*value) > width) *value = 0;

  std::array<char, number_buffer> mask{};
  std::array<char, number_buffer> field_template{};
  std::array<char, number_buffer> text{};
  const auto w = static_cast<std::size_t>(width);
  mask[0] = '#';
  for (std::size_t i = 1; i < w; ++i) mask[i] = '9';
  for (std::size_t i = 0; i < w; ++i) field_template[i] = ' ';
  std::snprintf(text.data(), text.size(), "%lld", static_cast<long long>(*value));

  const std::int16_t result = edit_field(text.data(), field_template.data(), mask.data(), col,
                                         row, 1, 1);
  if (result != 0) return result;
  const std::int64_t typed = convert_decimal(text.data());
  if (typed < -limit || typed > limit) return 2;
  *value = static_cast<Int>(typed);
  return 0;
}

}  // namespace

std::int16_t input_int(std::int16_t* value, std::int16_t width, std::int16_t col,
                       std::int16_t row) {
  return input_number(value, width, 5, 32767, col, row);
}

std::int16_t input_long(std::int32_t* value, std::int16_t width, std::int16_t col,
                        std::int16_t row) {
  return input_number(value, width, 10, 2147483647, col, row);
}

}  // namespace winlib
