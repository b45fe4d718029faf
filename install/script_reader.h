// Reading the install script install.sys: one line at a time straight from
// the file, the fields of header and body lines, and the section scan that
// every step of the installer runs over the whole script.
//
// Lines end with CR LF. Each read takes the 256 bytes at the line's offset
// from the file as it is at that moment; nothing of the script stays in
// memory but the current line in the installer state's script_line. A scan
// holds the file open from its first line to its last, and each line looks
// at the open file before reading it: when anything has happened to the
// file (written, replaced, renamed, deleted), it is opened by its DOS path
// again, so the next line comes from the script as it now is. Outside a
// scan each read opens the file anew.
//
// Scripts that break the line rules are read this way, so that every scan
// ends and no read goes past a buffer:
// - The end of the file ends a scan as the end marker "<<END>>" does, also in
//   the middle of a section's body (the body then ends there).
// - A last line without CR LF runs to the end of the file; a last line with
//   its CR but no LF is read as usual.
// - A line of more than 255 bytes (a full 256-byte block without a CR) is
//   refused: the read fails with script_line_too_long and so does the scan.
// - A LF is no line end. A script with LF-only line ends is refused whatever
//   its size: a full block without a CR fails as over-long, and a short last
//   block without a CR that holds a LF fails with script_line_end_bad.
// - A NUL byte ends the line's text as the reader sees it, but the next line
//   is still found after the carriage return.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace installer {

inline constexpr const char* script_file_name = "install.sys";

// Error numbers of lines the reader refuses (the file itself could be read).
inline constexpr std::int16_t script_line_too_long = EOVERFLOW;
inline constexpr std::int16_t script_line_end_bad = EILSEQ;

// What one read of the script gave.
struct ScriptRead {
  // 0 a full block, -1 the block ran into the end of the file, or an error
  // number (the file could not be read, or the line was refused).
  std::int16_t status = 0;
  // Offset of the line after this one; the end of the file for a last line
  // without CR LF.
  std::int32_t next_offset = 0;
  // The file ended at or before the offset: there was no line to read and
  // script_line holds an empty text.
  bool past_end = false;
};

// Reads the line at a script offset into script_line, cut at its carriage
// return. The scan uses this form; read_script_line gives its status alone.
ScriptRead read_script_line_at(std::int32_t offset);
// Status of reading the line at offset: 0, -1 (end of file reached, the line
// is still data) or an error number.
std::int16_t read_script_line(std::int32_t offset);

// The current line: script_line up to its terminator.
std::string_view script_line_text();

// How a line is split into fields. The pieces of a line are the runs of
// characters between ">" (a run of several ">" splits once; no piece is
// empty). A header drops its first piece, the keyword part; a body keeps it.
// Each field is its piece without the first character (the "<").
enum class FieldForm : std::uint8_t { header, body };

// The number of fields of a line.
std::size_t field_count(std::string_view line, FieldForm form);
// Field index (from 0) of a line as a view into it; empty when missing.
std::string_view field_text(std::string_view line, FieldForm form, std::size_t index);
// Copies field index into out as a terminated text, cut to out.size() - 1
// characters; a missing field gives empty text. Writes nothing when out is
// empty. Returns true when the whole field fitted.
bool copy_field(std::string_view line, FieldForm form, std::size_t index, std::span<char> out);
// Field index read as a number (read_number); 0 when missing.
std::int16_t field_number(std::string_view line, FieldForm form, std::size_t index);
// A decimal number as the script writes it: leading blanks skipped, an
// optional sign, digits up to the first other character; no digits give 0.
// Values beyond 16 bits are held at -32768 or 32767, so that a large number
// never wraps around to a package or path number that exists.
std::int16_t read_number(std::string_view text);

// The fields of one script line, as the scan hands a header to its reader.
// It views script_line: valid until the next line is read.
class ScriptFields {
 public:
  ScriptFields(std::string_view line, FieldForm form) : line_(line), form_(form) {}
  std::string_view line() const { return line_; }
  std::size_t count() const { return field_count(line_, form_); }
  std::string_view text(std::size_t index) const { return field_text(line_, form_, index); }
  std::int16_t number(std::size_t index) const { return field_number(line_, form_, index); }
  bool copy(std::size_t index, std::span<char> out) const {
    return copy_field(line_, form_, index, out);
  }

 private:
  std::string_view line_;
  FieldForm form_;
};

// What the scan does after a reader has acted on a header, a body line or
// the end of a body.
enum class ScanStep : std::uint8_t {
  go_on,    // carry on: the body's next line, or the scan after the body
  restart,  // scan again from offset 0 (the deinstallation's next pass)
  fail,     // end the scan with failure (a command or a deletion failed)
};

// One kind of section and what a step does with it. Empty members take
// their default.
struct SectionReader {
  std::string_view keyword;  // "<<MENU>>", exact bytes, found anywhere in a line
  // Whether a section is read, from its header's fields. Default: always.
  std::function<bool(const ScriptFields&)> selects;
  // Called with a selected section's header before its body. Default: go_on.
  std::function<ScanStep(const ScriptFields&)> take_header;
  // Asked before each body line is read: false when the list is full, which
  // ends the body; its other lines are then passed over as free lines. The
  // reader keeps the count, so a limit may span sections. Default: room.
  std::function<bool()> has_room;
  // One body line, whole. Default (empty): the body is not read at all, as
  // for headers that carry everything in their fields.
  std::function<ScanStep(std::string_view)> take_line;
  // After the body of a selected section has ended (at a line holding "<<",
  // a full list or the end of the file). Default: go_on.
  std::function<ScanStep()> end_section;
};

// Scans the script from its first line up to the end marker or the end of
// the file, handing every selected section of the reader's kind to it.
// Returns 0 on success, 1 when a read failed or the reader asked to fail.
// A reader that keeps asking for restarts fails after 32768 of them.
std::int16_t scan_script(const SectionReader& reader);

}  // namespace installer
