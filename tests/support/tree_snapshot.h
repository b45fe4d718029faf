// Everything about a folder tree that a stray write, delete, rename, chmod or
// new link would change: each entry's path, kind, mode, size, times and
// bytes (a link's target). Two snapshots are equal when nothing changed.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

inline std::vector<std::string> tree_snapshot(const std::filesystem::path& top) {
  namespace fs = std::filesystem;
  std::vector<std::string> lines;
  auto describe = [&](const fs::path& p) {
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0) return;
    std::ostringstream line;
    line << fs::relative(p, top.parent_path()).string() << " mode=" << std::oct << st.st_mode
         << std::dec << " size=" << st.st_size << " mtime=" << st.st_mtim.tv_sec << "."
         << st.st_mtim.tv_nsec << " ctime=" << st.st_ctim.tv_sec << "." << st.st_ctim.tv_nsec;
    if (S_ISREG(st.st_mode)) {
      std::ifstream in(p, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      line << " bytes=" << bytes.str();
    } else if (S_ISLNK(st.st_mode)) {
      std::array<char, 4096> target{};
      const ssize_t n = readlink(p.c_str(), target.data(), target.size() - 1);
      line << " link=" << std::string(target.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    lines.push_back(line.str());
  };
  describe(top);
  std::error_code ec;
  for (fs::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec))
    describe(it->path());
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace testing_support
