// File names in the 11-character form of an FCB ("README  TXT"), parsed as
// INT 21h 29h parses them: for the two FCBs of a PSP and for programs that
// ask. Internal to emulator/.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform {
class DosFiles;
}

namespace platform::emulator {

// Parses the name at text[at] into fcb (drive number, 1 = A, 0 = current;
// 8 + 3 blank-padded upper-case characters, "*" as "?"), moving at past it.
// flags as 29h's AL: bit 0 skips leading separators, bits 1-3 keep the
// drive, name and extension already in fcb when the text has none. Returns
// 29h's AL: 0 no wildcards, 1 wildcards, FFh an invalid drive.
std::uint8_t parse_fcb_name(const std::string& text, std::size_t& at,
                            std::array<std::uint8_t, 12>& fcb, std::uint8_t flags,
                            const DosFiles& dos);

}  // namespace platform::emulator
