// Checks an install script the way the installer reads it, for the people who
// write install.sys: every finding names its line, as editors and compilers
// print them ("install.sys:12: error: ...").
#pragma once

#include <string>
#include <vector>

namespace script_check {

enum class Severity { warning, error };

struct Finding {
  int line = 0;  // from 1, counted as an editor counts (every LF ends a line)
  Severity severity = Severity::error;
  std::string text;
};

// Reads install.sys from disk_dir, a host folder that stands for the
// distribution disk (drive A:, its current directory the root), and reports
// what the installer would do wrong or ignore. Files that the script names on
// the disk are looked up there. The findings come in line order. Builds a
// machine of its own for the reading: the caller's machine is replaced.
std::vector<Finding> check_install_script(const std::string& disk_dir);

bool has_errors(const std::vector<Finding>& findings);

// "file:line: error: text"
std::string format_finding(const std::string& file, const Finding& finding);

}  // namespace script_check
