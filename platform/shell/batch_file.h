// The lines of a batch file: read one at a time from the disk at an offset,
// as DOS reads them, with its parameters (%0-%9) put in, and its labels
// found for GOTO. Internal to platform/.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/shell/internal_commands.h"

namespace platform {

class DosEnvironment;
class DosFiles;

// What is kept of a batch file while it runs: the file held open (looked at
// before every line; DosFileReader sees every change to it, and a line of an
// unchanged file comes from the bytes last read of it) and the
// labels found so far, which hold while the file stays the same, so that a
// GOTO in a loop does not read the lines before its label again.
struct BatchSource {
  BatchSource(const DosFiles& dos, std::string path)
      : reader(dos, std::move(path), DosFileReader::Keep::block) {}
  DosFileReader reader;
  std::uint64_t labels_of = 0;  // the reader's version the labels were found in
  bool labels_known = false;
  // Label words (label_key) and the offset after each one's line, the first
  // line of a word only, in the order of the file.
  std::vector<std::pair<std::string, long>> labels;
  long labels_scanned_to = 0;  // every line before this offset was looked at
  bool labels_complete = false;  // ... up to the end of the file
};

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

// Whether a batch line (its parameters put in) can only steer the batch
// file or show text: GOTO, SHIFT, REM, ECHO, and IF tests that lead to one
// of them, with no redirection. Such a line changes no file, so the next
// line may be taken from the batch file as last looked at.
bool only_steers(std::string_view line);

// Moves batch.offset past the first line ":label" of the file (the first
// eight characters of the label compared without regard to case, as DOS
// compares them). False when the file has no such label. The lines looked at
// are remembered while the file stays the same: a later GOTO reads only
// those it has not seen.
bool find_label(const DosFiles& dos, BatchFile& batch, std::string_view label);

}  // namespace platform
