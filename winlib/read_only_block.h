// A block read for the routines that only read a file (the text viewer):
// the file is opened for reading alone, so that read-only files can be
// shown, and the offset is 64-bit, so that every byte of a file beyond
// 2 GiB can be reached.
#pragma once

#include <cstdint>

namespace winlib {

// Reads size bytes at offset into buffer, opening, positioning and closing
// the file within the call. Statuses as read_file_block's: 0, -1 when the
// end of the file was reached (the bytes that were there are in buffer), or
// an error number; io_error is set by the I/O error rule.
std::int16_t read_only_block(void* buffer, const char* path, std::uint16_t size,
                             std::int64_t offset);

}  // namespace winlib
