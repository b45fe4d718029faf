// Splitting script lines into their "<value>" fields, and reading numbers.
#include <algorithm>

#include "install/script_reader.h"

namespace installer {

namespace {

// Calls visit(piece) for each run of characters between ">"; stops early when
// visit returns false.
template <typename Visit>
void for_each_piece(std::string_view line, Visit visit) {
  std::size_t at = 0;
  while (at < line.size()) {
    at = line.find_first_not_of('>', at);
    if (at == std::string_view::npos) return;
    std::size_t end = line.find('>', at);
    if (end == std::string_view::npos) end = line.size();
    if (!visit(line.substr(at, end - at))) return;
    at = end;
  }
}

std::size_t first_field_piece(FieldForm form) { return form == FieldForm::header ? 1 : 0; }

}  // namespace

std::size_t field_count(std::string_view line, FieldForm form) {
  std::size_t pieces = 0;
  for_each_piece(line, [&](std::string_view) {
    ++pieces;
    return true;
  });
  const std::size_t skipped = first_field_piece(form);
  return pieces > skipped ? pieces - skipped : 0;
}

std::string_view field_text(std::string_view line, FieldForm form, std::size_t index) {
  const std::size_t wanted = index + first_field_piece(form);
  std::size_t piece = 0;
  std::string_view found;
  bool present = false;
  for_each_piece(line, [&](std::string_view text) {
    if (piece++ != wanted) return true;
    found = text.substr(1);  // the "<" (or whatever stands first) is dropped
    present = true;
    return false;
  });
  return present ? found : std::string_view{};
}

bool copy_field(std::string_view line, FieldForm form, std::size_t index, std::span<char> out) {
  if (out.empty()) return false;
  const std::string_view text = field_text(line, form, index);
  const std::size_t n = std::min(text.size(), out.size() - 1);
  std::copy_n(text.begin(), n, out.begin());
  out[n] = '\0';
  return n == text.size();
}

std::int16_t field_number(std::string_view line, FieldForm form, std::size_t index) {
  return read_number(field_text(line, form, index));
}

std::int16_t read_number(std::string_view text) {
  std::size_t at = 0;
  // The blanks that the C library's number reading skips.
  constexpr std::string_view blanks = " \t\n\v\f\r";
  while (at < text.size() && blanks.find(text[at]) != std::string_view::npos) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  std::int32_t value = 0;  // magnitude, held just past the 16-bit range
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    value = std::min<std::int32_t>(value * 10 + (text[at] - '0'), 32768);
  if (negative) return static_cast<std::int16_t>(-value);  // -32768 at most
  return static_cast<std::int16_t>(std::min<std::int32_t>(value, 32767));
}

}  // namespace installer
