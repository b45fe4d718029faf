#include "tests/support/dos_disk.h"

#include <algorithm>
#include <filesystem>

namespace testing_support {

namespace fs = std::filesystem;

namespace {

fs::path host_of(const HeadlessMachine& m, std::string_view entry) {
  std::string relative(entry.substr(2));
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return m.dir(entry.front()) / relative;
}

}  // namespace

void lay_out(const HeadlessMachine& m, const std::vector<std::string>& entries) {
  for (const std::string& e : entries) {
    const auto eq = e.find('=');
    if (eq == std::string::npos) {
      fs::create_directories(host_of(m, e));
      continue;
    }
    std::string relative = e.substr(2, eq - 2);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    m.write_file(e.front(), relative, e.substr(eq + 1));
  }
}

std::vector<std::string> disk_entries(const HeadlessMachine& m, std::string_view drives) {
  std::vector<std::string> out;
  for (char d : drives) {
    const fs::path root = m.dir(d);
    if (!fs::exists(root)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      std::string relative = fs::relative(e.path(), root).string();
      std::replace(relative.begin(), relative.end(), '/', '\\');
      std::string text = std::string(1, d) + ":" + relative;
      if (e.is_directory()) {
        text += '\\';
      } else {
        text += "=" + m.read_file(d, fs::relative(e.path(), root).string());
      }
      out.push_back(std::move(text));
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string screen_text(const platform::Console& console) {
  std::vector<std::string> rows;
  for (int y = 1; y <= console.cursor_row(); ++y) {
    std::string row = console.row_text(y);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    rows.push_back(std::move(row));
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string text;
  for (std::size_t i = 0; i < rows.size(); ++i) text += (i > 0 ? "\n" : "") + rows[i];
  return text;
}

}  // namespace testing_support
