// COPY.
#include <cerrno>
#include <string>

#include "platform/shell/command_files.h"
#include "platform/shell/internal_commands.h"
#include "platform/dos/dos_files.h"

namespace platform {

namespace {

// How a file is read or written: /A text (up to its first Ctrl+Z, and one
// added at the end of a target), /B every byte, or neither given.
enum class Mode : char { unset, text, binary };

struct CopyWords {
  std::string sources;      // one name or pattern, or several joined by "+"
  std::vector<Mode> modes;  // one for each part of sources between "+"
  std::string target;       // empty: the current directory
  Mode target_mode = Mode::unset;
  bool ok = true;
};

std::size_t part_count(std::string_view word) {
  std::size_t parts = 0;
  bool in_part = false;
  for (char c : word) {
    if (c == '+') {
      in_part = false;
    } else if (!in_part) {
      in_part = true;
      ++parts;
    }
  }
  return parts;
}

// The words of the line, "A + B" read as "A+B", and the switches: /A and /B
// hold for the file they follow and those after it (before any file, for
// all of them); /V, /Y and /-Y change nothing here.
CopyWords read_copy_words(CommandCall& call) {
  std::vector<std::string> names;
  std::vector<std::vector<Mode>> modes;  // of each name's parts
  Mode current = Mode::unset;
  for (const std::string& w : call.words) {
    if (w.empty()) continue;  // a pair of empty quotes
    if (is_switch(w)) {
      for (const std::string& typed : switches_of(w)) {
        const std::string s = dos_names::upper(typed);
        if (s == "/A" || s == "/B") {
          current = s == "/A" ? Mode::text : Mode::binary;
          if (!modes.empty() && !modes.back().empty()) modes.back().back() = current;
        } else if (s != "/V" && s != "/Y" && s != "/-Y") {
          call.message("Invalid switch - " + typed);
          return {"", {}, "", Mode::unset, false};
        }
      }
      continue;
    }
    const bool glue = !names.empty() && (names.back().back() == '+' || w.front() == '+');
    if (!glue) {
      names.push_back(w);
      modes.emplace_back();
    } else {
      names.back() += w;
    }
    modes.back().insert(modes.back().end(), part_count(w), current);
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
    cw.modes = modes[0];
    if (names.size() > 1) {
      cw.target = names[1];
      cw.target_mode = modes[1].empty() ? current : modes[1].back();
    } else {
      cw.target_mode = current;
    }
  }
  return cw;
}

// A directory named as a source stands for all its files.
std::string source_pattern(const DosFiles& dos, const std::string& source) {
  if (names_directory_only(source)) return source + "*.*";
  if (!dos_names::has_wildcard(source) && dos.is_directory(source)) return join_path(source, "*.*");
  return source;
}

int report_copied(CommandCall& call, int copied, int result) {
  call.out.line(files_copied_line(copied));
  if (call.out.failed()) return 1;
  return result != 0 || copied == 0 ? 1 : 0;
}

// COPY a+b+c target, or several files into one file: the bytes of all of
// them, one after the other, in one target. With no target, or the first
// source as target, the others are appended to the first. A join is text
// unless /B says otherwise, as in DOS: each file up to its first Ctrl+Z,
// and one Ctrl+Z at the end of the target.
int copy_joined(CommandCall& call, const std::vector<std::string>& patterns,
                const std::vector<Mode>& modes, std::string target, Mode target_mode) {
  std::vector<std::string> sources;
  std::vector<bool> as_text;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    const std::string& p = patterns[i];
    const bool text = i >= modes.size() || modes[i] != Mode::binary;
    const std::string pattern = source_pattern(call.dos, p);
    const std::vector<FoundFile> files = matching_files(call.dos, pattern);
    if (files.empty()) {
      call.message("File not found");
      return report_copied(call, 0, 1);
    }
    const PathParts parts = split_path(pattern);
    for (const FoundFile& f : files) {
      sources.push_back(join_path(parts.dir, f.name));
      as_text.push_back(text);
    }
  }
  if (target.empty()) {
    target = sources.front();
  } else if (names_directory_only(target) || call.dos.is_directory(target)) {
    target = join_path(target, split_path(sources.front()).name);
  }
  const bool append = same_file(call.dos, target, sources.front());
  // The reads: the target's own bytes first when it is appended to.
  const CopyText text{as_text, target_mode != Mode::binary};
  if (append) sources.erase(sources.begin());
  for (const std::string& s : sources) {
    if (same_file(call.dos, target, s)) {
      call.message("Content of destination lost before copy");
      return report_copied(call, 0, 1);
    }
  }
  // The names as typed, with the names found for patterns.
  if (append) call.out.line(target);
  for (const std::string& s : sources) call.out.line(s);
  if (const CopyOutcome c = copy_file_bytes(call.dos, sources, target, append, &text); !c) {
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
// or "a+b", join them. /A and /B choose text or binary copies. Ends with
// "%9d File(s) copied"; any file not copied makes the result 1.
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
  if (joined.size() > 1) return copy_joined(call, joined, cw.modes, cw.target, cw.target_mode);

  const std::string pattern = source_pattern(call.dos, joined.front());
  const PathParts from = split_path(pattern);
  const bool several = dos_names::has_wildcard(from.name);
  std::vector<std::string> devices;
  const std::vector<FoundFile> files = matching_files(call.dos, pattern, &devices);
  if (files.empty()) {
    if (report_device_names(call, from.dir, devices) == 0) call.message("File not found");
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
    return copy_joined(call, {pattern}, cw.modes, target, cw.target_mode);
  }
  // A device ("PRN:", "C:\DEMO\NUL") is wherever its directory is; open
  // finds out whether that is there.
  if (into != Into::directory && !DosFiles::is_device_name(target) && !to.dir.empty() &&
      !call.dos.is_directory(to.dir)) {
    call.message("Invalid directory");
    return report_copied(call, 0, 1);
  }

  // A single copy takes every byte unless /A says otherwise.
  const CopyText text{{cw.modes.front() == Mode::text}, cw.target_mode == Mode::text};
  int copied = 0;
  CopyRoom room;
  const bool one_folder =
      into != Into::directory || same_directory(call.dos, from.dir, target);
  for (const FoundFile& f : files) {
    const std::string source = join_path(from.dir, f.name);
    std::string dest = target;
    if (into == Into::directory) dest = join_path(target, f.name);
    if (into == Into::names) dest = join_path(to.dir, wildcard_target(f.name, to.name));
    if (several) call.out.line(source);
    if (one_folder && same_file(call.dos, source, dest)) {
      call.message("File cannot be copied onto itself");
      return report_copied(call, copied, 1);
    }
    if (const CopyOutcome c = copy_file_bytes(call.dos, {source}, dest, false, &text, &room); !c) {
      if (c.error == EINTR) return 1;
      call.message(copy_failure_text(call.dos, c));
      return report_copied(call, copied, 1);
    }
    ++copied;
  }
  return report_copied(call, copied, report_device_names(call, from.dir, devices));
}

}  // namespace platform
