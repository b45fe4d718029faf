// The text viewer's way in for tests: the same viewer, starting at a byte
// offset of the file instead of its start, so that pages far into a large
// (sparse) file can be checked without paging there from the start.
#pragma once

#include <cstdint>

namespace winlib {

// view_text_file with the first page read at offset.
std::int16_t view_text_file_at(const char* name, std::int16_t wrap, std::int64_t offset);

}  // namespace winlib
