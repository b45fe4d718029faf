// The install script check: the installer's reader walks the script, its
// section scan finds the sections, and the rules look at what they hold.
#include "tools/script_check.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "install/installer_state.h"
#include "install/script_reader.h"
#include "platform/machine/machine.h"
#include "tools/script_check_parts.h"

namespace script_check {

std::vector<Finding> Report::take() {
  std::stable_sort(findings_.begin(), findings_.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  return std::move(findings_);
}

namespace {

// The line buffer the reader reads into, for as long as the check runs.
class ScriptLineBuffer {
 public:
  ScriptLineBuffer() {
    auto& line = installer::state().script_line;
    if (!line) {
      line = std::make_unique<installer::Line>();
      owned_ = true;
    }
  }
  ~ScriptLineBuffer() {
    if (owned_) installer::state().script_line.reset();
  }
  ScriptLineBuffer(const ScriptLineBuffer&) = delete;
  ScriptLineBuffer& operator=(const ScriptLineBuffer&) = delete;

 private:
  bool owned_ = false;
};

std::string file_bytes(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::vector<Finding> check_install_script(const std::string& disk_dir) {
  // The disk as drive A:, current at its root, as the installer is run on it.
  platform::MachineSetup setup;
  setup.dos.map_drive(0, disk_dir);
  setup.dos.select_drive(0);
  platform::install_machine(std::make_unique<platform::Machine>(std::move(setup)));
  const ScriptLineBuffer buffer;

  Report report;
  const auto host = platform::dos().host_path(installer::script_file_name);
  const std::string raw = host ? file_bytes(*host) : std::string();
  const ScriptLines script = read_lines(raw, report);
  const std::vector<Section> sections = find_sections(script);
  check_line_roles(script, sections, report);
  check_sections(script, sections, report);
  return report.take();
}

bool has_errors(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& f) { return f.severity == Severity::error; });
}

std::string format_finding(const std::string& file, const Finding& finding) {
  return file + ":" + std::to_string(finding.line) + ": " +
         (finding.severity == Severity::error ? "error" : "warning") + ": " + finding.text;
}

}  // namespace script_check
