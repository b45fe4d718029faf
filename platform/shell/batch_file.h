// The lines of a batch file: read one at a time from the disk at an offset,
// as DOS reads them, with its parameters (%0-%9) put in, and its labels
// found for GOTO. Internal to platform/.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/command_internal.h"

namespace platform {

class DosEnvironment;
class DosFiles;

enum class BatchLine {
  line,      // a line was read; the offset is past it
  end,       // the end of the file, or the DOS end-of-file mark (Ctrl+Z)
  missing,   // the batch file can no longer be read
  too_long,  // a line longer than command_line_max; the offset is past it
};

// Reads the line at batch.offset (without its CR LF) and moves the offset
// past it.
BatchLine read_batch_line(const DosFiles& dos, BatchFile& batch, std::string& line);

// The line with %0-%9 replaced by the parameters (empty past the last one),
// %NAME% by the variable's value (empty when it is not set, or without an
// environment) and %% by %. A % with no partner is dropped, as DOS drops it.
std::string expand_parameters(std::string_view line, const std::vector<std::string>& parameters,
                              const DosEnvironment* environment = nullptr);

// Moves batch.offset past the line ":label" (the first eight characters of
// the label compared without regard to case, as DOS compares them). False
// when the file has no such label.
bool find_label(const DosFiles& dos, BatchFile& batch, std::string_view label);

}  // namespace platform
