// COPY.
#include <cerrno>
#include <string>

#include "platform/shell/command_files.h"
#include "platform/shell/command_internal.h"
#include "platform/dos/dos_files.h"

namespace platform {

namespace {

struct CopyWords {
  std::string sources;  // one name or pattern, or several joined by "+"
  std::string target;   // empty: the current directory
  bool ok = true;
};

// The words of the line with the switches taken out (binary copies and no
// questions are all there is here, so /B, /V, /Y and /-Y change nothing)
// and "A + B" read as "A+B".
CopyWords read_copy_words(CommandCall& call) {
  std::vector<std::string> names;
  for (const std::string& w : call.words) {
    if (w.empty()) continue;  // a pair of empty quotes
    if (is_switch(w)) {
      for (const std::string& typed : switches_of(w)) {
        const std::string s = dos_names::upper(typed);
        if (s != "/B" && s != "/V" && s != "/Y" && s != "/-Y") {
          call.message("Invalid switch - " + typed);
          return {"", "", false};
        }
      }
      continue;
    }
    const bool glue = !names.empty() && (names.back().back() == '+' || w.front() == '+');
    if (glue) {
      names.back() += w;
    } else {
      names.push_back(w);
    }
  }
  CopyWords cw;
  if (names.empty()) {
    call.message("Required parameter missing");
    cw.ok = false;
  } else if (names.size() > 2) {
    call.message("Too many parameters");
    cw.ok = false;
  } else {
    cw.sources = names[0];
    if (names.size() > 1) cw.target = names[1];
  }
  return cw;
}

// A directory named as a source stands for all its files.
std::string source_pattern(const DosFiles& dos, const std::string& source) {
  if (names_directory_only(source)) return source + "*.*";
  if (!dos_names::has_wildcard(source) && dos.is_directory(source)) return join_path(source, "*.*");
  return source;
}

std::string full_name(const DosFiles& dos, const std::string& path) {
  const auto full = dos.full_path(path);
  return full ? *full : path;
}

int report_copied(CommandCall& call, int copied, int result) {
  call.out.line(std::to_string(copied) + " File(s) copied");
  if (call.out.failed()) return 1;
  return result != 0 || copied == 0 ? 1 : 0;
}

// COPY a+b+c target, or several files into one file: the bytes of all of
// them, one after the other, in one target. With no target, or the first
// source as target, the others are appended to the first.
int copy_joined(CommandCall& call, const std::vector<std::string>& patterns, std::string target) {
  std::vector<std::string> sources;
  for (const std::string& p : patterns) {
    const std::string pattern = source_pattern(call.dos, p);
    const std::vector<FoundFile> files = matching_files(call.dos, pattern);
    if (files.empty()) {
      call.message("File not found");
      return report_copied(call, 0, 1);
    }
    const PathParts parts = split_path(pattern);
    for (const FoundFile& f : files) sources.push_back(join_path(parts.dir, f.name));
  }
  if (target.empty()) {
    target = sources.front();
  } else if (names_directory_only(target) || call.dos.is_directory(target)) {
    target = join_path(target, split_path(sources.front()).name);
  }
  const bool append = same_file(call.dos, target, sources.front());
  if (append) sources.erase(sources.begin());
  for (const std::string& s : sources) {
    if (same_file(call.dos, target, s)) {
      call.message("Content of destination lost before copy");
      return report_copied(call, 0, 1);
    }
  }
  if (append) call.out.line(full_name(call.dos, target));
  for (const std::string& s : sources) call.out.line(full_name(call.dos, s));
  if (const CopyOutcome c = copy_file_bytes(call.dos, sources, target, append); !c) {
    if (c.error == EINTR) return 1;  // Ctrl+C: the interpreter says so
    call.message(copy_failure_text(call.dos, c));
    return report_copied(call, 0, 1);
  }
  return report_copied(call, 1, 0);
}

}  // namespace

// COPY source [target]: a file, a pattern or a directory's files, into a
// directory (the current one when no target is given), to a file name, or
// to names a pattern makes ("*.BAK"). Several sources into one file name,
// or "a+b", join them. Ends with "%d File(s) copied"; any file not copied
// makes the result 1.
int run_copy(CommandCall& call) {
  const CopyWords cw = read_copy_words(call);
  if (!cw.ok) return 1;

  std::vector<std::string> joined;
  for (std::size_t at = 0; at <= cw.sources.size();) {
    const auto plus = cw.sources.find('+', at);
    const std::size_t end = plus == std::string::npos ? cw.sources.size() : plus;
    if (end == at) {
      call.message("Syntax error");
      return 1;
    }
    joined.push_back(cw.sources.substr(at, end - at));
    at = end + 1;
  }
  if (joined.size() > 1) return copy_joined(call, joined, cw.target);

  const std::string pattern = source_pattern(call.dos, joined.front());
  const PathParts from = split_path(pattern);
  const bool several = dos_names::has_wildcard(from.name);
  const std::vector<FoundFile> files = matching_files(call.dos, pattern);
  if (files.empty()) {
    call.message("File not found");
    return report_copied(call, 0, 1);
  }

  enum class Into { directory, names, file } into = Into::file;
  const std::string& target = cw.target;
  const PathParts to = split_path(target);
  if (target.empty() || call.dos.is_directory(target)) {
    into = Into::directory;
  } else if (names_directory_only(target)) {
    call.message("Invalid directory");
    return report_copied(call, 0, 1);
  } else if (dos_names::has_wildcard(to.name)) {
    into = Into::names;
  } else if (several) {
    return copy_joined(call, {pattern}, target);
  }
  // A device ("PRN:", "C:\DEMO\NUL") is wherever its directory is; open
  // finds out whether that is there.
  if (into != Into::directory && !DosFiles::is_device_name(target) && !to.dir.empty() &&
      !call.dos.is_directory(to.dir)) {
    call.message("Invalid directory");
    return report_copied(call, 0, 1);
  }

  int copied = 0;
  const bool one_folder =
      into != Into::directory || same_directory(call.dos, from.dir, target);
  ShownNames shown;
  for (const FoundFile& f : files) {
    const std::string source = join_path(from.dir, f.name);
    std::string dest = target;
    if (into == Into::directory) dest = join_path(target, f.name);
    if (into == Into::names) dest = join_path(to.dir, wildcard_target(f.name, to.name));
    if (several) call.out.line(shown.of(call.dos, source, f.name));
    if (one_folder && same_file(call.dos, source, dest)) {
      call.message("File cannot be copied onto itself");
      return report_copied(call, copied, 1);
    }
    if (const CopyOutcome c = copy_file_bytes(call.dos, {source}, dest, false); !c) {
      if (c.error == EINTR) return 1;
      call.message(copy_failure_text(call.dos, c));
      return report_copied(call, copied, 1);
    }
    ++copied;
  }
  return report_copied(call, copied, 0);
}

}  // namespace platform
