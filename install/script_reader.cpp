// Reading install.sys line by line, and the section scan over it.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "install/installer_state.h"
#include "install/script_reader.h"
#include "install/slot_text.h"
#include "platform/dos/dos_files.h"
#include "platform/machine/machine.h"
#include "winlib/window_manager.h"

namespace installer {

namespace {

constexpr std::string_view end_marker = "<<END>>";
constexpr std::string_view section_start = "<<";
// Every restart follows a selected section, and the deinstallation's pass
// numbers are 16-bit; more restarts than that means a reader that never
// stops, and the scan fails instead of running for ever.
constexpr std::int32_t restarts_max = 32768;

// The script is the install.sys of the directory the installer started in.
// A command that changes the current drive or directory (a batch file's
// "C:" or "CD") must not make the next line come from another file, or
// from none: the start directory names the file for every read.
std::string script_path() {
  const std::string_view start = slot_text(state().start_directory);
  if (start.empty()) return script_file_name;
  std::string path(start);
  if (path.back() != '\\') path += '\\';
  return path + script_file_name;
}

// The script of the scan under way, held open from the scan's first line to
// its end, so that a line costs a look at the open file and one read of its
// bytes instead of a walk of the DOS path to it; nothing of the file is kept
// but the line. A change to the file is still seen at the next line
// (platform::DosFileReader opens it anew by name when anything has happened
// to it). Outside a scan each read opens the file.
class HeldScript;
HeldScript* held_script = nullptr;

class HeldScript {
 public:
  HeldScript()
      : start_(slot_text(state().start_directory)),
        file_(platform::dos(), script_path()),
        outer_(held_script) {
    held_script = this;
  }
  ~HeldScript() { held_script = outer_; }
  HeldScript(const HeldScript&) = delete;
  HeldScript& operator=(const HeldScript&) = delete;

  // The held file while the start directory still names it.
  platform::DosFileReader* file() {
    return slot_text(state().start_directory) == start_ ? &file_ : nullptr;
  }
  // Whether the scan did nothing since the last line but look at it (see
  // DosFileReader::trust_unchanged): a free line passed over runs nothing
  // that could change the script, a line handed to the reader may.
  void passed_over(bool nothing_ran) { file_.trust_unchanged(nothing_ran); }

 private:
  std::string start_;
  platform::DosFileReader file_;
  HeldScript* outer_;
};

ScriptRead refuse(Line& line, std::int16_t status) {
  line[0] = '\0';
  ScriptRead r;
  r.status = status;
  return r;
}

}  // namespace

ScriptRead read_script_line_at(std::int32_t offset) {
  InstallerState& s = state();
  if (!s.script_line) {
    ScriptRead r;
    r.status = ENOMEM;  // the tables are not allocated
    return r;
  }
  Line& line = *s.script_line;
  if (offset < 0) return refuse(line, EINVAL);

  // One read of a block at the offset, as read_file_block would make it;
  // only the bytes that came count (older ones stay behind a short block).
  std::optional<platform::DosFileReader> own;
  platform::DosFileReader* file = held_script != nullptr ? held_script->file() : nullptr;
  if (file == nullptr) file = &own.emplace(platform::dos(), script_path());
  const auto read = file->read(line.data(), line.size(), offset);
  if (!read) return refuse(line, static_cast<std::int16_t>(read.error));
  const long got = static_cast<long>(*read);
  const std::int16_t status = got == static_cast<long>(line.size()) ? 0 : -1;

  ScriptRead r;
  r.status = status;
  if (got == 0) {
    line[0] = '\0';
    r.next_offset = offset;
    r.past_end = true;
    return r;
  }
  char* const first = line.data();
  const auto n = static_cast<std::size_t>(got);
  auto* const cr = static_cast<char*>(std::memchr(first, '\r', n));
  std::int64_t next = 0;
  if (cr != nullptr) {
    *cr = '\0';
    next = std::int64_t{offset} + (cr - first) + 2;
  } else if (got == static_cast<long>(line.size())) {
    return refuse(line, script_line_too_long);
  } else if (std::memchr(first, '\n', n) != nullptr) {
    return refuse(line, script_line_end_bad);
  } else {
    line[static_cast<std::size_t>(got)] = '\0';  // a last line without CR LF
    next = std::int64_t{offset} + got;
  }
  if (next > std::numeric_limits<std::int32_t>::max()) return refuse(line, EFBIG);
  r.next_offset = static_cast<std::int32_t>(next);
  return r;
}

std::int16_t read_script_line(std::int32_t offset) { return read_script_line_at(offset).status; }

std::string_view script_line_text() {
  const InstallerState& s = state();
  if (!s.script_line) return {};
  const Line& line = *s.script_line;
  const auto* end = static_cast<const char*>(std::memchr(line.data(), '\0', line.size()));
  return std::string_view(line.data(), end != nullptr ? static_cast<std::size_t>(end - line.data())
                                                      : line.size());
}

namespace {

// Reads the body after a selected header, from offset, handing each line to
// the reader. Leaves offset at the line that ended the body. fail also stands
// for a failed read.
ScanStep read_body(const SectionReader& reader, std::int32_t& offset) {
  for (;;) {
    if (reader.has_room && !reader.has_room()) return ScanStep::go_on;
    const ScriptRead r = read_script_line_at(offset);
    if (r.status > 0) return ScanStep::fail;
    if (r.past_end) return ScanStep::go_on;
    const std::string_view line = script_line_text();
    if (line.find(section_start) != std::string_view::npos) return ScanStep::go_on;
    offset = r.next_offset;
    const ScanStep step = reader.take_line(line);
    if (step != ScanStep::go_on) return step;
  }
}

// A selected section: header, body, end.
ScanStep read_section(const SectionReader& reader, const ScriptFields& header,
                      std::int32_t& offset) {
  ScanStep step = reader.take_header ? reader.take_header(header) : ScanStep::go_on;
  if (step == ScanStep::go_on && reader.take_line) step = read_body(reader, offset);
  if (step == ScanStep::go_on && reader.end_section) step = reader.end_section();
  return step;
}

}  // namespace

std::int16_t scan_script(const SectionReader& reader) {
  if (reader.keyword.empty()) return 1;  // it would make every line a header
  HeldScript held;
  std::int32_t offset = 0;
  std::int32_t restarts = 0;
  for (;;) {
    const ScriptRead r = read_script_line_at(offset);
    if (r.status > 0) return 1;
    if (r.past_end) return 0;  // no end marker: the end of the file stands for it
    offset = r.next_offset;
    const std::string_view line = script_line_text();
    const bool header_line = line.find(reader.keyword) != std::string_view::npos;
    held.passed_over(!header_line);
    if (header_line) {
      const ScriptFields header(line, FieldForm::header);
      if (reader.selects && !reader.selects(header)) continue;
      switch (read_section(reader, header, offset)) {
        case ScanStep::go_on:
          break;
        case ScanStep::restart:
          if (++restarts > restarts_max) return 1;
          offset = 0;
          break;
        case ScanStep::fail:
          return 1;
      }
      continue;
    }
    if (line.find(end_marker) != std::string_view::npos) return 0;
  }
}

}  // namespace installer
