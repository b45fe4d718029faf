// The pieces of the install script check: the script as the installer's
// reader gives its lines, the sections its scan finds, and the rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "install/install_program.h"
#include "install/installer_state.h"
#include "platform/dos/dos_files.h"
#include "tools/script_check.h"

namespace script_check {

// One line as read_script_line gives it.
struct ScriptLine {
  std::int32_t offset = 0;
  int number = 0;    // editor line number of its first byte
  std::string text;  // up to the CR (or a NUL), as the installer sees it
};

struct ScriptLines {
  std::vector<ScriptLine> lines;  // up to the end marker, or to where reading stopped
  std::optional<std::size_t> end_marker;  // index of the line holding "<<END>>"
  bool stopped = false;  // a line the installer refuses: nothing after it is read
};

enum class Kind : std::uint8_t { menu, path, label, command, dfiles, child, infofile };
inline constexpr Kind all_kinds[] = {Kind::menu,   Kind::path,  Kind::label,   Kind::command,
                                     Kind::dfiles, Kind::child, Kind::infofile};
std::string_view keyword_of(Kind kind);

struct Section {
  Kind kind = Kind::menu;
  std::size_t header = 0;          // index into ScriptLines::lines
  std::vector<std::size_t> body;   // indices of its body lines, in order
};

class Report {
 public:
  void error(int line, std::string text) { add(line, Severity::error, std::move(text)); }
  void warning(int line, std::string text) { add(line, Severity::warning, std::move(text)); }
  std::vector<Finding> take();

 private:
  void add(int line, Severity severity, std::string text) {
    findings_.push_back(Finding{line, severity, std::move(text)});
  }
  std::vector<Finding> findings_;
};

// Reads every line from offset 0 with the installer's reader and reports
// broken line ends and over-long lines. raw is the whole file, used only to
// tell the user what a refused line holds and to number lines.
ScriptLines read_lines(std::string_view raw, Report& report);

// The sections of every kind as the installer's section scan finds them,
// in the order of their header lines.
std::vector<Section> find_sections(const ScriptLines& script);

// Title, stray lines, keywords that are no keywords.
void check_line_roles(const ScriptLines& script, const std::vector<Section>& sections,
                      Report& report);
// Header fields, packages, paths, labels, limits, lengths, passes.
void check_sections(const ScriptLines& script, const std::vector<Section>& sections,
                    Report& report);

// Files on the disk: information files and the disk's programs and sources
// that commands name. Looked up through the machine's drive A:.
bool disk_has_file(std::string_view dos_name);
void check_command_files(std::string_view command, int line, Report& report);
// A line whose bytes above 127 are UTF-8 (the installer shows them as code
// page 437): a warning with what the installer shows and the bytes to write.
void check_text_encoding(std::string_view line, int number, Report& report);

// The installer's limits, from its own tables: the longest command line (a
// slot and its terminator), title, menu entry, and the most entries of a
// list (menu, paths and labels alike) and commands of a section.
inline constexpr std::size_t command_line_max = installer::command_slot_size - 1;
inline constexpr std::size_t title_max = installer::title_width_max;
inline constexpr std::size_t entry_max = installer::menu_slot_size - 1;
inline constexpr std::size_t list_max = installer::menu_slots;
inline constexpr std::size_t commands_max = installer::command_slots;
static_assert(installer::path_slots == list_max && installer::label_slots == list_max);

}  // namespace script_check
