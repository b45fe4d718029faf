// The program's own path in DOS form, as DOS gives it in argument 0.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/dos/dos_files.h"
#include "platform/machine/machine.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

// Where the host found the program: a name with a slash is a path (from the
// working directory when relative); a bare name was found on PATH.
std::string host_program_path(std::string name) {
  if (name.find('/') == std::string::npos) {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "";
    while (!dirs.empty()) {
      const auto colon = dirs.find(':');
      std::string dir(dirs.substr(0, colon));
      dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
      if (dir.empty()) dir = ".";
      const std::string candidate = dir + "/" + name;
      struct stat st {};
      if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          access(candidate.c_str(), X_OK) == 0) {
        name = candidate;
        break;
      }
    }
  }
  std::error_code ec;
  fs::path p = fs::absolute(name, ec);
  if (ec) p = name;
  fs::path canonical = fs::weakly_canonical(p, ec);
  return (ec ? p.lexically_normal() : canonical).string();
}

}  // namespace

// A program outside every mapped drive gets the first unmapped letter from
// D: on for its directory (A: to C: being the floppies and the hard disk a
// DOS program expects); "" when all of D: to Z: are taken.
std::string program_dos_path(const char* program_path) {
  if (program_path == nullptr || *program_path == '\0') return {};
  const std::string host = host_program_path(program_path);
  DosFiles& files = dos();
  if (auto dos_path = files.dos_path_of_host(host)) return *dos_path;
  const std::string dir = fs::path(host).parent_path().string();
  for (int drive = 3; drive < drive_count_max; ++drive) {
    if (files.is_mapped(drive)) continue;
    files.map_drive(drive, dir);
    return files.dos_path_of_host(host).value_or(std::string());
  }
  return {};
}

}  // namespace platform
