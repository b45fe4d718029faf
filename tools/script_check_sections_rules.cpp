// The rules of the sections: header fields, the packages that the menu
// offers with their paths and labels, list limits, command lengths, the
// deinstallation passes and the probes.
#include <algorithm>
#include <map>
#include <optional>

#include "install/path_rules.h"
#include "install/script_reader.h"
#include "tools/script_check_parts.h"

namespace script_check {

namespace {

using installer::FieldForm;
using installer::ScriptFields;

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::string range_text(std::size_t count) {
  return count == 0 ? std::string("none") : "1 to " + std::to_string(count);
}

// A numeric field. Missing or not a number: an error that ends with
// `consequence`, and nullopt. Digits followed by other text: a warning.
std::optional<int> number_field(const ScriptLine& line, FieldForm form, std::size_t index,
                                const std::string& what, const std::string& consequence,
                                Report& report) {
  const ScriptFields fields(line.text, form);
  if (index >= fields.count()) {
    report.error(line.number, "no " + what + ": " + consequence);
    return std::nullopt;
  }
  const std::string_view text = fields.text(index);
  std::size_t at = text.find_first_not_of(' ');
  if (at == std::string_view::npos) at = text.size();
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  const std::size_t digits_end = std::min(text.find_first_not_of("0123456789", at), text.size());
  if (digits_end == at) {
    report.error(line.number, what + " " + quoted(text) + " is not a number: " + consequence);
    return std::nullopt;
  }
  const int value = fields.number(index);
  if (digits_end < text.size()) {
    report.warning(line.number, what + " " + quoted(text) + " reads as " + std::to_string(value));
  }
  return value;
}

bool body_field_form_ok(const ScriptLine& line, Report& report) {
  if (line.text.empty() || line.text[0] == '<') return true;
  report.warning(line.number, "fields are written <value>: the first character, " +
                                  quoted(line.text.substr(0, 1)) + ", is dropped");
  return false;
}

using platform::dos_names::upper;

bool has_wildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

// Blanks are padding in DOS names: a name of blanks alone is no name.
bool blank_name(std::string_view name) { return name.find_first_not_of(' ') == name.npos; }

// Why a deletion's file name reaches past the package's directory it is
// joined to: a ".." component, or a drive or a leading backslash that
// names a place of its own. nullopt for a name that stays inside.
std::optional<std::string> leaves_package(std::string_view name) {
  const auto start = name.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  name.remove_prefix(start);
  if (platform::dos_names::has_drive_prefix(name) || name.front() == '\\' || name.front() == '/')
    return "the deletion names a place of its own (a drive or a leading \\), outside the "
           "package's directories: a user's file there would be deleted";
  for (std::size_t at = 0; at <= name.size();) {
    const auto end = name.find_first_of("\\/", at);
    const std::string_view part =
        name.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (part.find_first_not_of(' ') != std::string_view::npos &&
        part.substr(0, part.find_last_not_of(' ') + 1) == "..")
      return "\"..\" in a deletion climbs out of the package's directory: a user's file "
             "there would be deleted";
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return std::nullopt;
}

constexpr const char* no_wildcard_text =
    "a deletion takes no wildcards: it fails and stops the deinstallation (probes take them)";

struct Package {
  const ScriptLine* entry = nullptr;
  std::vector<const ScriptLine*> paths;   // the 15 the installer takes at most
  std::vector<const ScriptLine*> labels;
  bool path_overflow_told = false;
  bool label_overflow_told = false;

  // The full paths the paths dialog makes of the script's lines, on a
  // destination drive given as "C:".
  std::vector<std::string> full_paths() const {
    std::vector<std::string> out;
    if (paths.empty()) return out;
    std::string first = "C:\\" + upper(paths[0]->text);
    if (first.back() != '\\') first += '\\';
    out.push_back(first);
    for (std::size_t k = 1; k < paths.size(); ++k) {
      std::string name = upper(paths[k]->text);
      if (!name.empty() && name.back() == '\\') name.pop_back();
      out.push_back(first + name + "\\");
    }
    return out;
  }
  std::string longest_path() const {
    std::string longest;
    for (const std::string& p : full_paths()) {
      if (p.size() > longest.size()) longest = p;
    }
    return longest;
  }
};

class SectionRules {
 public:
  SectionRules(const ScriptLines& script, const std::vector<Section>& sections, Report& report)
      : script_(script), sections_(sections), report_(report) {}

  void run() {
    take_menu();
    for (const Section& s : sections_) {
      if (s.kind == Kind::path || s.kind == Kind::label) take_list(s);
    }
    // After a line the installer refuses, the rest of the script is unread:
    // what the packages lack may stand there.
    if (!script_.stopped) check_packages();
    for (const Section& s : sections_) {
      switch (s.kind) {
        case Kind::command: check_command_section(s); break;
        case Kind::dfiles: check_dfiles_section(s); break;
        case Kind::child: check_child_section(s); break;
        case Kind::infofile: check_infofile(s); break;
        default: break;
      }
    }
    check_passes();
  }

 private:
  const ScriptLine& line(std::size_t i) const { return script_.lines[i]; }

  void take_menu() {
    std::size_t count = 0;
    const ScriptLine* first_header = nullptr;
    for (const Section& s : sections_) {
      if (s.kind != Kind::menu) continue;
      if (!first_header) first_header = &line(s.header);
      for (const std::size_t i : s.body) {
        const ScriptLine& l = line(i);
        if (count++ == list_max) {
          report_.error(l.number, "16th menu entry: the package menu takes 15; this line and "
                                  "later menu lines are ignored");
        }
        if (count > list_max) continue;
        packages_.push_back(Package{&l, {}, {}});
        if (l.text.empty()) report_.warning(l.number, "empty line is a menu entry with no text");
        // Printed from column 8 of a window whose text area is 53 columns wide
        // from there up to its right frame.
        if (l.text.size() > 53) {
          report_.warning(l.number, "menu entry is " + std::to_string(l.text.size()) +
                                        " characters; the package menu has room for 53");
        }
      }
    }
    if (packages_.empty() && !script_.stopped) {
      report_.error(first_header ? first_header->number : 1,
                    "no menu entries: the package menu is empty");
    }
  }

  // The package a header names, when the menu offers it.
  Package* package_of(const ScriptLine& header, const std::string& section_name) {
    const auto p = number_field(header, FieldForm::header, 0, "package number",
                                "the section selects no package", report_);
    if (!p) return nullptr;
    if (*p < 1 || static_cast<std::size_t>(*p) > packages_.size()) {
      report_.warning(header.number, "package " + std::to_string(*p) +
                                         " has no entry in the package menu (" +
                                         range_text(packages_.size()) + "): this " +
                                         section_name + " section is never used");
      return nullptr;
    }
    return &packages_[static_cast<std::size_t>(*p - 1)];
  }

  void take_list(const Section& s) {
    const bool paths = s.kind == Kind::path;
    Package* pkg = package_of(line(s.header), paths ? "<<PATH>>" : "<<LABLE>>");
    if (!pkg) return;
    auto& list = paths ? pkg->paths : pkg->labels;
    bool& told = paths ? pkg->path_overflow_told : pkg->label_overflow_told;
    for (const std::size_t i : s.body) {
      const ScriptLine& l = line(i);
      if (list.size() == list_max) {
        if (!told) {
          report_.error(l.number, std::string("16th ") + (paths ? "path" : "label") +
                                      " of the package: the installer takes 15; this line and "
                                      "later ones of the package are ignored");
        }
        told = true;
        continue;
      }
      if (paths && l.text.empty()) report_.warning(l.number, "empty path line");
      if (paths && list.empty() && platform::dos_names::has_drive_prefix(l.text)) {
        report_.error(l.number, "the first path is placed on the destination drive: write it "
                                "without a drive (DEMO, not C:\\DEMO)");
      } else if (paths) {
        check_path_chars(l);
        check_path_parent(l, list);
      }
      list.push_back(&l);
    }
  }

  // The installer refuses to make a directory whose name DOS cannot have
  // (the paths go onto command lines, where a ">" redirects and a blank
  // splits).
  void check_path_chars(const ScriptLine& l) {
    const std::string_view path = installer::without_final_backslash(l.text);
    const std::size_t at = installer::refused_dos_char(path, false);
    if (at == std::string_view::npos) return;
    report_.error(l.number, "path holds " + quoted(std::string(1, path[at])) +
                                ", which DOS names cannot hold: no directory is made and the "
                                "installation fails");
  }

  // The installer makes one directory a path: the first path's parent must
  // exist on the destination drive, and a later path's parent must be made by
  // an earlier path (or exist already), or the directory cannot be made.
  // The deinstallation removes them in path order, so a parent made by an
  // earlier path is removed before its subdirectory and stays.
  void check_path_parent(const ScriptLine& l, const std::vector<const ScriptLine*>& earlier) {
    const std::string name = upper(installer::without_final_backslash(l.text));
    const std::size_t cut = name.rfind('\\');
    if (cut == std::string::npos || cut == 0) return;
    const std::string parent = name.substr(0, cut);
    if (parent == "." || parent == "..") return;
    if (earlier.empty()) {
      report_.warning(l.number, "the first path is made as one directory: " + parent +
                                    " must exist on the destination drive, or it cannot be "
                                    "made");
      return;
    }
    for (std::size_t k = 1; k < earlier.size(); ++k) {
      const std::string made = upper(installer::without_final_backslash(earlier[k]->text));
      if (made == parent) {
        report_.warning(l.number, "the deinstallation removes the directories in path order: " +
                                      parent + " comes before " + name +
                                      ", is not empty then, and stays");
        return;
      }
    }
    report_.warning(l.number, parent + " is no earlier path of the package: " + name +
                                  " can be made only where " + parent + " exists already");
  }

  void check_packages() {
    for (std::size_t k = 0; k < packages_.size(); ++k) {
      const Package& pkg = packages_[k];
      const std::string name = "package " + std::to_string(k + 1) + " (" + pkg.entry->text + ")";
      if (pkg.paths.empty()) {
        report_.error(pkg.entry->number,
                      name + " has no <<PATH>> lines: the paths dialog has nothing to show");
        continue;
      }
      if (pkg.labels.size() != pkg.paths.size()) {
        report_.error(pkg.entry->number,
                      name + " has " + std::to_string(pkg.paths.size()) + " paths but " +
                          std::to_string(pkg.labels.size()) +
                          " labels: the paths dialog shows one label beside each path");
      }
      const std::vector<std::string> full = pkg.full_paths();
      for (std::size_t i = 0; i < full.size(); ++i) {
        if (full[i].size() > command_line_max) {
          report_.error(pkg.paths[i]->number,
                        "full path is " + std::to_string(full[i].size()) +
                            " characters on drive C:, more than 255");
        }
      }
      // The paths dialog's fields end at column 50 after the labels: a field
      // needs a cell, so the widest label and the first path must leave one.
      std::size_t width = 0;
      const ScriptLine* widest = nullptr;
      for (const ScriptLine* l : pkg.labels) {
        if (l->text.size() >= width) {
          width = l->text.size();
          widest = l;
        }
      }
      const std::size_t needed = width + (pkg.paths.size() > 1 ? full[0].size() : 0);
      if (widest && needed >= 50) {
        report_.warning(widest->number,
                        "label is " + std::to_string(width) +
                            " characters: with the first path it leaves the paths dialog no "
                            "room to edit (label and first path must stay under 50)");
      }
    }
  }

  // The path number of a header (field 1), when the package has that path.
  std::optional<std::size_t> path_of(const ScriptLine& header, const Package& pkg,
                                     const std::string& section_name) {
    const auto n = number_field(header, FieldForm::header, 1, "path number",
                                "the section selects no path and never runs", report_);
    if (!n) return std::nullopt;
    if (*n < 1 || static_cast<std::size_t>(*n) > pkg.paths.size()) {
      const std::string text = "path " + std::to_string(*n) + ": the package has paths " +
                               range_text(pkg.paths.size()) + "; this " + section_name +
                               " section never runs";
      // Commands that never run leave their files uninstalled, while the
      // installation reports success: that is no matter of taste.
      if (section_name == "<<COMAND>>") {
        report_.error(header.number, text + ", so its files are never installed");
      } else {
        report_.warning(header.number, text);
      }
      return std::nullopt;
    }
    return static_cast<std::size_t>(*n);
  }

  void check_length(const ScriptLine& l, std::size_t length, const std::string& path) {
    if (length <= command_line_max) return;
    report_.error(l.number, "command line would be " + std::to_string(length) +
                                " characters with the package's longest path " + path +
                                ", more than 255");
  }

  void check_command_section(const Section& s) {
    Package* pkg = package_of(line(s.header), "<<COMAND>>");
    if (pkg) path_of(line(s.header), *pkg, "<<COMAND>>");
    for (std::size_t j = 0; j < s.body.size(); ++j) {
      const ScriptLine& l = line(s.body[j]);
      if (j == commands_max) {
        report_.error(l.number, "26th command of the section: the installer runs 25; this line "
                                "and the rest of the section are ignored");
      }
      if (j >= commands_max) continue;
      const ScriptFields fields(l.text, FieldForm::body);
      if (fields.count() == 0 || fields.text(0).empty()) {
        report_.error(l.number, "command line names no command");
        continue;
      }
      body_field_form_ok(l, report_);
      if (pkg) {
        const std::string path = pkg->longest_path();
        check_length(l, fields.text(0).size() + 1 + path.size() + 1 + fields.text(1).size(), path);
      }
      check_command_files(fields.text(0), l.number, report_);
    }
  }

  void check_child_section(const Section& s) {
    const ScriptLine& header = line(s.header);
    Package* pkg = package_of(header, "<<CHILD>>");
    const auto mode = number_field(header, FieldForm::header, 1, "mode number",
                                   "the section never runs", report_);
    if (mode && *mode != 1 && *mode != 2) {
      report_.warning(header.number, "mode " + std::to_string(*mode) +
                                         ": follow-up calls run after installation (1) or "
                                         "deinstallation (2); this section never runs");
    }
    for (const std::size_t i : s.body) {
      const ScriptLine& l = line(i);
      const ScriptFields fields(l.text, FieldForm::body);
      if (fields.count() == 0 || fields.text(0).empty()) {
        report_.error(l.number, "follow-up call names no command");
        continue;
      }
      body_field_form_ok(l, report_);
      check_command_files(fields.text(0), l.number, report_);
      if (!pkg) continue;
      if (fields.count() < 2) continue;
      const auto k = number_field(l, FieldForm::body, 1, "path number",
                                  "the call gets no directory", report_);
      if (k && (*k < 1 || static_cast<std::size_t>(*k) > pkg->paths.size())) {
        report_.error(l.number, "path number " + std::to_string(*k) + ": the package has paths " +
                                    range_text(pkg->paths.size()));
      }
      const std::string path = pkg->longest_path();
      check_length(l, fields.text(0).size() + 1 + path.size(), path);
    }
  }

  void check_dfiles_section(const Section& s) {
    const ScriptLine& header = line(s.header);
    Package* pkg = package_of(header, "<<DFILES>>");
    const auto path = pkg ? path_of(header, *pkg, "<<DFILES>>") : std::nullopt;
    std::optional<int> pass = 0;
    const ScriptFields fields(header.text, FieldForm::header);
    if (fields.count() < 3) {
      report_.warning(header.number, "no pass number: the section is pass 0");
    } else {
      pass = number_field(header, FieldForm::header, 2, "pass number", "it reads as pass 0",
                          report_);
      if (!pass) pass = 0;
    }
    if (pkg && path) {
      const auto pkg_number = static_cast<int>(pkg - packages_.data()) + 1;
      passes_[{pkg_number, *path}].push_back({*pass, header.number});
    }
    const std::string longest = pkg ? pkg->longest_path() : std::string();
    for (const std::size_t i : s.body) {
      const ScriptLine& l = line(i);
      if (*pass == 0) {
        if (blank_name(l.text)) {
          report_.error(l.number, "empty file name: the deletion fails and stops the "
                                  "deinstallation");
        } else if (has_wildcard(l.text)) {
          report_.error(l.number, no_wildcard_text);
        } else if (const auto why = leaves_package(l.text)) {
          report_.warning(l.number, *why);
        } else if (pkg && longest.size() + l.text.size() > command_line_max) {
          report_.error(l.number, "file path would be " +
                                      std::to_string(longest.size() + l.text.size()) +
                                      " characters with the package's longest path, more than "
                                      "255");
        }
        continue;
      }
      body_field_form_ok(l, report_);
      const ScriptFields body(l.text, FieldForm::body);
      const auto k = number_field(l, FieldForm::body, 0, "path number",
                                  "the line is a probe of no path", report_);
      if (body.count() < 2 || blank_name(body.text(1))) {
        report_.error(l.number, "no file name");
      } else if (pkg && longest.size() + body.text(1).size() > command_line_max) {
        report_.error(l.number, "file path would be " +
                                    std::to_string(longest.size() + body.text(1).size()) +
                                    " characters with the package's longest path, more than "
                                    "255");
      }
      if (k && *k == 16 && has_wildcard(body.text(1))) report_.error(l.number, no_wildcard_text);
      if (body.count() >= 2) {
        if (const auto why = leaves_package(body.text(1))) report_.warning(l.number, *why);
      }
      if (!k || *k == 16 || !pkg) continue;
      if (*k < 1 || static_cast<std::size_t>(*k) > pkg->paths.size()) {
        report_.error(l.number, "probe path number " + std::to_string(*k) +
                                    ": the package has paths " + range_text(pkg->paths.size()) +
                                    " (16 deletes)");
      }
    }
  }

  // The deinstallation runs the passes of a path as long as they follow one
  // another from 0, each the first section of its number in the file.
  void check_passes() {
    for (const auto& [key, found] : passes_) {
      std::vector<bool> runs(found.size(), false);
      for (int pass = 0;; ++pass) {
        const auto it = std::find_if(found.begin(), found.end(),
                                     [&](const auto& f) { return f.first == pass; });
        if (it == found.end()) break;
        runs[static_cast<std::size_t>(it - found.begin())] = true;
      }
      for (std::size_t i = 0; i < found.size(); ++i) {
        if (runs[i]) continue;
        const auto [pass, number] = found[i];
        bool duplicate = false;
        for (std::size_t j = 0; j < found.size(); ++j) {
          if (runs[j] && found[j].first == pass) duplicate = true;
        }
        const std::string where = "package " + std::to_string(key.first) + ", path " +
                                  std::to_string(key.second);
        if (duplicate) {
          report_.warning(number, "an earlier pass " + std::to_string(pass) + " section of " +
                                      where + " is the one processed: this one never runs");
        } else {
          report_.error(number, "pass " + std::to_string(pass) + " of " + where +
                                    " has no pass " + std::to_string(pass - 1) +
                                    " before it to follow: this section never runs");
        }
      }
    }
  }

  void check_infofile(const Section& s) {
    const ScriptLine& header = line(s.header);
    const ScriptFields fields(header.text, FieldForm::header);
    const auto mode = number_field(header, FieldForm::header, 0, "mode number",
                                   "the file is never shown", report_);
    if (mode && *mode != 1 && *mode != 2) {
      if (*mode >= 0 && *mode <= 9) {
        report_.warning(header.number, "mode " + std::to_string(*mode) +
                                           ": shown only when the user types " +
                                           std::to_string(*mode) + " at the mode menu");
      } else {
        report_.warning(header.number, "mode " + std::to_string(*mode) +
                                           " cannot be typed at the mode menu: the file is "
                                           "never shown");
      }
    }
    if (fields.text(1).size() > title_max) {
      report_.warning(header.number, "title is " + std::to_string(fields.text(1).size()) +
                                         " characters; the frame line shows 76");
    }
    const std::string_view file = fields.text(2);
    if (file.empty()) {
      report_.error(header.number, "no information file name");
    } else if (!disk_has_file(file)) {
      report_.error(header.number, "information file " + std::string(file) +
                                       " is not on the disk");
    }
  }

  const ScriptLines& script_;
  const std::vector<Section>& sections_;
  Report& report_;
  std::vector<Package> packages_;
  // (package, path) -> (pass, header line) of its deinstallation sections, in file order
  std::map<std::pair<int, std::size_t>, std::vector<std::pair<int, int>>> passes_;
};

}  // namespace

void check_sections(const ScriptLines& script, const std::vector<Section>& sections,
                    Report& report) {
  SectionRules(script, sections, report).run();
}

}  // namespace script_check
