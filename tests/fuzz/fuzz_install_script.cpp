// The install script reader, its section scan and the script check over any
// bytes as install.sys. Whatever the bytes, every scan ends, a line never
// holds more than 255 bytes, a header holds its keyword and no body line
// holds "<<", and every finding of the check names a line of the file.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "install/installer_state.h"
#include "tests/fuzz/support/working_folder.h"
#include "install/script_reader.h"
#include "tools/script_check.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

// Every section of one kind, with the scan's rules checked on the way.
void scan_kind(std::string_view keyword, bool restart_once) {
  int restarts = 0;
  installer::SectionReader reader;
  reader.keyword = keyword;
  reader.selects = [&](const installer::ScriptFields& header) {
    check(header.line().find(keyword) != std::string_view::npos);
    check(header.line().size() <= 255);
    for (std::size_t i = 0; i < header.count(); ++i) {
      check(header.text(i).find('>') == std::string_view::npos);
      (void)header.number(i);
    }
    return true;
  };
  reader.take_line = [&](std::string_view line) {
    check(line.find("<<") == std::string_view::npos);
    check(line.size() <= 255);
    const installer::ScriptFields body(line, installer::FieldForm::body);
    std::array<char, 16> small{};
    (void)body.copy(0, small);
    check(std::find(small.begin(), small.end(), '\0') != small.end());
    return installer::ScanStep::go_on;
  };
  // The deinstallation's way: a new scan from the first line after a section.
  reader.end_section = [&] {
    if (restart_once && restarts++ == 0) return installer::ScanStep::restart;
    return installer::ScanStep::go_on;
  };
  const std::int16_t result = installer::scan_script(reader);
  check(result == 0 || result == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string here = fuzz_support::working_folder();
  std::FILE* f = std::fopen("install.sys", "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, size, 1, f) != 1) std::abort();
  std::fclose(f);

  // The check builds the machine (drive A: here) and reads the script.
  const auto findings = script_check::check_install_script(here);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const int lines = static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
  for (const auto& finding : findings) check(finding.line >= 1 && finding.line <= lines);

  auto& line = installer::state().script_line;
  line = std::make_unique<installer::Line>();
  for (const char* keyword : {"<<MENU>>", "<<PATH>>", "<<LABLE>>", "<<COMAND>>", "<<DFILES>>",
                              "<<CHILD>>", "<<INFOFILE>>"}) {
    scan_kind(keyword, size % 2 == 1);
  }
  line.reset();
  return 0;
}
