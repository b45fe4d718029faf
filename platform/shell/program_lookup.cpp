// Programs looked up as DOS looks them up. The name is tried as given and,
// when it has no extension, with .COM, .EXE and .BAT appended, each found
// without regard to case, at the DOS path given, or for a bare name in the
// current directory of the current drive and then in each directory of PATH.
// The first candidate that is a host executable runs: a regular file with an
// execute bit that starts with an ELF header or "#!". A .BAT file that is
// not one is a batch file, which the interpreter reads itself. A .COM or .EXE
// that is neither is a DOS program, for the DOS program runner when there is
// one (passed over otherwise), and a name with no runnable candidate gives
// "Bad command or file name".
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/program_lookup.h"
#include "platform/dos/dos_files.h"

namespace platform {

namespace {

// Whether the file at host begins as a host executable does (an ELF header
// or "#!"); nullopt when it cannot be read.
std::optional<bool> begins_as_host_executable(const std::string& host) {
  std::FILE* f = std::fopen(host.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  std::array<char, 4> head{};
  const std::size_t n = std::fread(head.data(), 1, head.size(), f);
  std::fclose(f);
  const bool elf = n == 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
  const bool script = n >= 2 && head[0] == '#' && head[1] == '!';
  return elf || script;
}

bool is_host_executable(const std::string& host) {
  struct stat st {};
  if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0111) == 0)
    return false;
  const auto host_kind = begins_as_host_executable(host);
  return host_kind.value_or(false);
}

// A .COM or .EXE file that is no host executable: a DOS program.
bool is_dos_program_file(const std::string& dos_name, const std::string& host) {
  const auto dot = dos_name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = dos_name.substr(dot);
  if (!dos_names::iequals(ext, ".COM") && !dos_names::iequals(ext, ".EXE")) return false;
  struct stat st {};
  if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // A host program without its execute bit is not a DOS program either.
  const auto host_kind = begins_as_host_executable(host);
  return host_kind.has_value() && !*host_kind;
}

// A .BAT file that is no host executable is read by the interpreter.
bool is_batch_file(const std::string& dos_name, const std::string& host) {
  const auto dot = dos_name.rfind('.');
  if (dot == std::string::npos || !dos_names::iequals(dos_name.substr(dot), ".BAT")) return false;
  struct stat st {};
  return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The name tried in one directory (dir empty: the current one, else ending
// in a separator or a drive's colon): as given, then with each extension
// when it has none.
std::optional<FoundProgram> find_in(const DosFiles& dos, const std::string& dir,
                                    const std::string& base, bool dos_programs) {
  std::vector<std::string> candidates{base};
  if (base.find('.') == std::string::npos)
    for (const char* ext : {".COM", ".EXE", ".BAT"}) candidates.push_back(base + ext);
  for (const std::string& c : candidates) {
    // Found as DOS finds files (a dot folder's program is not there for
    // DOS); host_path alone keeps a missing name as written.
    if (!dos.exists(dir + c)) continue;
    const auto host = dos.host_path(dir + c);
    if (!host) continue;
    if (is_host_executable(*host)) return FoundProgram{*host, false};
    if (is_batch_file(c, *host)) {
      if (auto full = dos.full_path(dir + c)) return FoundProgram{*full, true};
    }
    if (dos_programs && is_dos_program_file(c, *host)) {
      if (auto full = dos.full_path(dir + c)) return FoundProgram{*full, false, true};
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<FoundProgram> find_program(const DosFiles& dos, const std::string& name,
                                         std::string_view path, bool dos_programs) {
  const auto sep = name.find_last_of("\\/:");
  const std::string dir = sep == std::string::npos ? std::string() : name.substr(0, sep + 1);
  const std::string base = sep == std::string::npos ? name : name.substr(sep + 1);
  if (base.empty() || base == "." || base == ".." || dos_names::has_wildcard(base))
    return std::nullopt;
  if (auto found = find_in(dos, dir, base, dos_programs)) return found;
  // A name with a drive or a directory is looked for there only.
  if (!dir.empty()) return std::nullopt;
  while (!path.empty()) {
    const auto end = path.find(';');
    std::string entry(path.substr(0, end));
    path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
    while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) entry.pop_back();
    while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t')) entry.erase(0, 1);
    if (entry.empty()) continue;
    if (entry.back() != '\\' && entry.back() != '/' && entry.back() != ':') entry += '\\';
    if (auto found = find_in(dos, entry, base, dos_programs)) return found;
  }
  return std::nullopt;
}

}  // namespace platform
