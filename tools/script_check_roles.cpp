// Lines that take no part the author meant them to: the title, text that no
// section takes, and keywords the installer does not know.
#include <algorithm>

#include "tools/script_check_parts.h"

namespace script_check {

namespace {

using platform::dos_names::upper;

// The "<<" line that holds no keyword: what the author probably meant.
std::string unknown_keyword_text(std::string_view text) {
  const std::string up = upper(text);
  for (const Kind kind : all_kinds) {
    if (up.find(keyword_of(kind)) != std::string::npos) {
      return "keywords are upper case: this line is no " + std::string(keyword_of(kind)) +
             " header and ends the section above it";
    }
  }
  if (up.find("<<END>>") != std::string::npos) {
    return "keywords are upper case: this line is no end marker";
  }
  if (up.find("<<LABEL>>") != std::string::npos) {
    return "the label section's keyword is spelled <<LABLE>>: this line is no header and ends "
           "the section above it";
  }
  if (up.find("<<COMMAND>>") != std::string::npos) {
    return "the command section's keyword is spelled <<COMAND>>: this line is no header and "
           "ends the section above it";
  }
  return "line holds \"<<\" but no section keyword: it ends the section above it and is ignored";
}

}  // namespace

void check_line_roles(const ScriptLines& script, const std::vector<Section>& sections,
                      Report& report) {
  const auto& lines = script.lines;
  if (lines.empty()) {
    if (!script.stopped) report.error(1, "script is empty: no title line");
    return;
  }
  const std::string& title = lines[0].text;
  if (title.find("<<") != std::string::npos) {
    report.error(1, "line 1 is the title and must hold no section keyword or end marker");
  } else if (title.empty()) {
    report.warning(1, "title line is empty");
  } else if (title.size() > title_max) {
    report.warning(1, "title is " + std::to_string(title.size()) +
                          " characters; the title screen shows the first 76");
  }

  std::vector<int> keywords(lines.size(), 0);  // how many section kinds a line heads
  std::vector<bool> taken(lines.size(), false);
  for (const Section& s : sections) {
    ++keywords[s.header];
    taken[s.header] = true;
    for (const std::size_t i : s.body) taken[i] = true;
  }
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const ScriptLine& line = lines[i];
    const bool end = script.end_marker && *script.end_marker == i;
    if (keywords[i] > 1) {
      report.warning(line.number, "line holds more than one section keyword");
    }
    if (end && keywords[i] > 0) {
      report.warning(line.number, "line holds a section keyword and the end marker");
    }
    if (taken[i] || end) continue;
    if (line.text.find("<<") != std::string::npos) {
      report.warning(line.number, unknown_keyword_text(line.text));
    } else if (line.text.find_first_not_of(' ') != std::string::npos) {
      report.warning(line.number, "line is in no section: the installer ignores it");
    }
  }
  if (!script.end_marker && !script.stopped) {
    report.error(lines.back().number, "no end marker <<END>> after the last line");
  }
}

}  // namespace script_check
