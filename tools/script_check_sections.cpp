// The sections of the script as the installer's own section scan finds them.
#include <algorithm>

#include "install/script_reader.h"
#include "tools/script_check_parts.h"

namespace script_check {

std::string_view keyword_of(Kind kind) {
  switch (kind) {
    case Kind::menu: return "<<MENU>>";
    case Kind::path: return "<<PATH>>";
    case Kind::label: return "<<LABLE>>";
    case Kind::command: return "<<COMAND>>";
    case Kind::dfiles: return "<<DFILES>>";
    case Kind::child: return "<<CHILD>>";
    case Kind::infofile: return "<<INFOFILE>>";
  }
  return "";
}

std::vector<Section> find_sections(const ScriptLines& script) {
  std::vector<Section> sections;
  for (const Kind kind : all_kinds) {
    const std::string_view keyword = keyword_of(kind);
    // The scan hands over texts, not places: each header is the next line
    // of the walk that holds the keyword, and its body the lines after it.
    std::size_t cursor = 0;
    std::vector<Section> found;
    installer::SectionReader reader;
    reader.keyword = keyword;
    reader.selects = [&](const installer::ScriptFields& header) {
      const auto& lines = script.lines;
      const auto it = std::find_if(lines.begin() + static_cast<std::ptrdiff_t>(cursor), lines.end(),
                                   [&](const ScriptLine& l) {
                                     return l.text == header.line() &&
                                            l.text.find(keyword) != std::string::npos;
                                   });
      if (it == lines.end()) return false;  // past the end marker the walk stopped at
      cursor = static_cast<std::size_t>(it - lines.begin()) + 1;
      found.push_back(Section{kind, cursor - 1, {}});
      return true;
    };
    if (kind != Kind::infofile) {  // an information header has no body
      reader.take_line = [&](std::string_view line) {
        if (cursor < script.lines.size() && script.lines[cursor].text == line) {
          found.back().body.push_back(cursor++);
        }
        return installer::ScanStep::go_on;
      };
    }
    installer::scan_script(reader);  // a failed read is reported by the line walk
    sections.insert(sections.end(), found.begin(), found.end());
  }
  std::stable_sort(sections.begin(), sections.end(),
                   [](const Section& a, const Section& b) { return a.header < b.header; });
  return sections;
}

}  // namespace script_check
