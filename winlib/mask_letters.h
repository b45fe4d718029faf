// Mask letters of the input widgets: which characters a cell takes, judged by
// the cell's mask letter after that letter's case conversion. The field editor
// and the line editor share the letters but differ in a few of them, so each
// judgement names the table it follows.
#pragma once

#include <cstdint>
#include <optional>

namespace winlib {

enum class MaskTable : std::uint8_t {
  field,  // edit_field: "A", "u", "l" take space; "e" takes "+"; "-" in any cell
  line,   // edit_line: "-" only in cell 0 under "F", "h", "o"; "*" takes everything
};

// True when the letter is one of the table's own letters. An unlisted letter
// takes every character as it comes; under the field table that includes Esc,
// which is then stored instead of ending the edit.
bool listed_mask_letter(MaskTable table, char letter);

// The character a cell with mask letter `letter` stores for the typed
// character c (after the letter's case conversion), or nullopt when the letter
// refuses it. cell is the cell's number from 0; only the line table uses it.
// Plain ASCII classes: 0x80-0xFF are neither digits nor letters.
std::optional<std::uint8_t> judge_by_mask(MaskTable table, char letter, std::uint8_t c,
                                          int cell);

}  // namespace winlib
