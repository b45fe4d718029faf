// The line walk of the script check: every line read with the installer's
// own reader, and the line ends it cannot use.
#include <algorithm>
#include <cstring>

#include "install/script_reader.h"
#include "tools/script_check_parts.h"

namespace script_check {

namespace {

int lf_count(std::string_view bytes) {
  return static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n'));
}

// LF bytes of raw from `from` on that no CR stands before.
int bare_lf_count(std::string_view raw, std::size_t from) {
  int n = 0;
  for (std::size_t i = from; i < raw.size(); ++i) {
    if (raw[i] == '\n' && (i == 0 || raw[i - 1] != '\r')) ++n;
  }
  return n;
}

void report_refused(std::string_view raw, std::size_t offset, int number, std::int16_t status,
                    Report& report) {
  const std::string_view rest = raw.substr(std::min(offset, raw.size()));
  const std::size_t lf = rest.find('\n');
  const std::size_t cr = rest.find('\r');
  if (lf != std::string_view::npos && lf < cr) {
    const int bare = bare_lf_count(raw, offset);
    report.error(number, "line ends with LF alone (" + std::to_string(bare) +
                             " such line ends from here); the installer needs CR LF at the end "
                             "of every line and reads nothing from this line on");
    return;
  }
  if (status == installer::script_line_too_long || status == installer::script_line_end_bad) {
    const std::size_t length = std::min(cr, rest.size());
    report.error(number, "line is " + std::to_string(length) +
                             " bytes long; the installer reads at most 255 before the CR LF and "
                             "reads nothing from this line on");
    return;
  }
  report.error(number, std::string("install.sys cannot be read: ") + std::strerror(status));
}

// What the bytes of one line, from its offset to the next line's, say
// about its end.
void check_line_end(std::string_view segment, int number, bool last_in_file, Report& report) {
  const std::size_t cr = segment.find('\r');
  const std::string_view before_cr = segment.substr(0, std::min(cr, segment.size()));
  if (const std::size_t lf = before_cr.find('\n'); lf != std::string_view::npos) {
    report.error(number + lf_count(before_cr.substr(0, lf)),
                 "line ends with LF alone; the installer reads it and the next line as one");
  }
  check_text_encoding(before_cr.substr(0, before_cr.find('\n')), number, report);
  if (before_cr.find('\0') != std::string_view::npos) {
    report.warning(number, "line holds a NUL byte; the installer sees the line only up to it");
  }
  if (cr == std::string_view::npos) {
    if (last_in_file) report.error(number, "last line has no CR LF");
    return;
  }
  if (cr + 1 >= segment.size() || segment[cr + 1] != '\n') {
    report.error(number,
                 "CR without LF; the installer takes the byte after the CR for the LF, so the "
                 "next line loses its first character");
  }
}

}  // namespace

ScriptLines read_lines(std::string_view raw, Report& report) {
  ScriptLines script;
  std::int32_t offset = 0;
  int number = 1;            // editor line number at `counted`
  std::size_t counted = 0;   // bytes of raw whose LFs are in number
  for (;;) {
    const std::size_t at = std::min(static_cast<std::size_t>(offset), raw.size());
    if (at > counted) number += lf_count(raw.substr(counted, at - counted));
    counted = std::max(counted, at);
    const installer::ScriptRead r = installer::read_script_line_at(offset);
    if (r.status > 0) {
      report_refused(raw, static_cast<std::size_t>(offset), number, r.status, report);
      script.stopped = true;
      break;
    }
    if (r.past_end) break;
    const std::string_view text = installer::script_line_text();
    const auto from = std::min(static_cast<std::size_t>(offset), raw.size());
    const auto to = std::min(static_cast<std::size_t>(r.next_offset), raw.size());
    const std::string_view segment = raw.substr(from, to - from);
    check_line_end(segment, number, to >= raw.size(), report);
    script.lines.push_back(ScriptLine{offset, number, std::string(text)});
    offset = r.next_offset;
    if (text.find("<<END>>") != std::string_view::npos) {
      script.end_marker = script.lines.size() - 1;
      break;
    }
  }
  return script;
}

}  // namespace script_check
