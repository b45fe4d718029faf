// check-install-sys: reports what the installer would do wrong with an
// install script, one finding a line, as compilers print them.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/machine/machine.h"
#include "tools/script_check.h"

namespace {

constexpr const char* usage =
    "Usage: check-install-sys [FOLDER | FOLDER/install.sys]\n"
    "Reads install.sys from the folder of a distribution disk (default: the\n"
    "current directory) as the installer reads it, and prints each finding as\n"
    "  install.sys:LINE: error|warning: text\n"
    "Files that the script names on the disk (A:) are looked up in the folder.\n"
    "Exit status: 0 without errors (warnings allowed), 1 with errors, 2 for a\n"
    "bad argument.\n";

}  // namespace

int main(int argc, char** argv) {
  if (program_usage::answer(argc, argv, "check-install-sys", usage, false)) return 0;
  if (argc > 2) {
    std::fputs(usage, stderr);
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path given = argc == 2 ? fs::path(argv[1]) : fs::path(".");
  std::error_code ec;
  fs::path folder = given;
  fs::path shown = given / "install.sys";
  if (!fs::is_directory(given, ec)) {
    folder = given.parent_path().empty() ? fs::path(".") : given.parent_path();
    shown = given;
    // The installer reads no other name, whatever the case on the host.
    std::string name = given.filename().string();
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (name != "install.sys") {
      std::fprintf(stderr, "check-install-sys: %s: the installer reads only install.sys\n",
                   given.string().c_str());
      return 2;
    }
  }
  if (argc < 2) shown = "install.sys";
  const fs::path absolute = fs::absolute(folder, ec);
  const auto findings = script_check::check_install_script(absolute.string());
  for (const auto& f : findings) {
    std::printf("%s\n", script_check::format_finding(shown.string(), f).c_str());
  }
  return script_check::has_errors(findings) ? 1 : 0;
}
