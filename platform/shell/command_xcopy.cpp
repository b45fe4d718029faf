// XCOPY.
#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>
#include <string>

#include "platform/shell/command_files.h"
#include "platform/shell/internal_commands.h"
#include "platform/dos/dos_files.h"
#include "platform/base/base.h"

namespace platform {

namespace {

// XCOPY's results, as DOS numbers them.
constexpr int xcopy_no_files = 1;
constexpr int xcopy_broken = 2;        // Ctrl+C
constexpr int xcopy_cannot_start = 4;  // bad syntax, no room, a directory not made
constexpr int xcopy_write_error = 5;

struct Tree {
  CommandCall& call;
  std::string pattern;  // of the files to copy in each directory
  std::string name_template;  // of the target names ("*.BAK", "NEW.TXT"); empty: as found
  bool subdirectories = false;
  bool empty_ones = false;
  int copied = 0;
  // The source folders entered so far, by host identity: links that lead
  // back into the tree ("UP -> ..", "S -> .") bring no folder twice.
  std::set<FileId> entered;
  bool devices_passed_over = false;  // files named as devices were not copied
  CopyRoom room;
};

std::string full_name(const DosFiles& dos, const std::string& path) {
  const auto full = dos.full_path(path);
  return full ? *full : path;
}

// The source is shown as typed, with the name found.
int copy_one(Tree& t, const std::string& source, const std::string& dest, bool one_folder) {
  t.call.out.line(source);
  if (one_folder && same_file(t.call.dos, source, dest)) {
    t.call.message("File cannot be copied onto itself");
    return xcopy_cannot_start;
  }
  if (const CopyOutcome c = copy_file_bytes(t.call.dos, {source}, dest, false, nullptr, &t.room);
      !c) {
    if (c.error == EINTR) return xcopy_broken;
    t.call.message(copy_failure_text(t.call.dos, c));
    return c.error == ENOSPC ? xcopy_cannot_start : xcopy_write_error;
  }
  ++t.copied;
  return 0;
}

// Copies the matching files of one directory, then (with /S) those of its
// subdirectories. A target directory is made when something goes into it,
// or with /E for every source directory. A folder entered before in this
// copy (through a link) is passed over, so each folder's files are copied
// once; the bound on a path's length is a second stop.
int copy_tree(Tree& t, const std::string& from, const std::string& into) {
  DosFiles& dos = t.call.dos;
  if (long_work_tick()) return xcopy_broken;
  if (const Result<FileId> id = dos.file_id(from.empty() ? "." : from);
      id && !t.entered.insert(*id).second)
    return 0;
  if (full_name(dos, from).size() > command_line_max ||
      full_name(dos, into).size() > command_line_max) {
    t.call.message("Path too long");
    return xcopy_cannot_start;
  }
  // With /S and every name wanted, one search of the folder gives its files
  // and its subdirectories.
  const dos_names::Padded every = dos_names::pad_name(t.pattern);
  const bool all_names = std::all_of(every.begin(), every.end(), [](char c) { return c == '?'; });
  FolderEntries entries = t.subdirectories && all_names
                              ? folder_entries(dos, from)
                              : FolderEntries{{}, {}, {}};
  if (!t.subdirectories || !all_names)
    entries.files = matching_files(dos, join_path(from, t.pattern), &entries.devices);
  const std::vector<FoundFile>& files = entries.files;
  if (report_device_names(t.call, from, entries.devices) != 0) t.devices_passed_over = true;
  if (!files.empty() || t.empty_ones) {
    if (!make_directory_tree(dos, into.empty() ? "." : into)) {
      t.call.message("Unable to create directory");
      return xcopy_cannot_start;
    }
  }
  const bool one_folder = !files.empty() && same_directory(dos, from, into);
  for (const FoundFile& f : files) {
    const std::string name =
        t.name_template.empty() ? f.name : wildcard_target(f.name, t.name_template);
    if (const int r = copy_one(t, join_path(from, f.name), join_path(into, name), one_folder);
        r != 0)
      return r;
  }
  if (!t.subdirectories) return 0;
  if (!all_names) entries.subdirectories = subdirectories(dos, from.empty() ? "." : from);
  for (const std::string& d : entries.subdirectories)
    if (const int r = copy_tree(t, join_path(from, d), join_path(into, d)); r != 0) return r;
  return 0;
}

bool is_inside(const std::string& inner, const std::string& outer, char separator) {
  if (inner == outer) return true;
  const std::string prefix = outer.back() == separator ? outer : outer + separator;
  return inner.compare(0, prefix.size(), prefix) == 0;
}

// Would the target tree lie inside the source tree? Compared as DOS paths
// and as host paths, since one folder has several DOS names (its short
// form and its long name as written, a link to it).
bool target_inside_source(const DosFiles& dos, const std::string& from, const std::string& target) {
  const std::string src = from.empty() ? "." : from;
  const std::string dst = target.empty() ? "." : target;
  if (is_inside(full_name(dos, dst), full_name(dos, src), '\\')) return true;
  const auto src_host = dos.host_path(src);
  const auto dst_host = dos.host_path(dst);
  return src_host && dst_host && is_inside(*dst_host, *src_host, '/');
}

// DOS's question for a target that is not there: true for F (a file
// name), false for D (a directory); nullopt when the input ends first.
std::optional<bool> ask_file_or_directory(CommandCall& call, const std::string& target) {
  {
    call.out.write("Does " + target + " specify a file name\r\nor directory name on the target\r\n"
                   "(F = file, D = directory)?");
    int c = 0;
    do {
      c = call.in.read_char();
    } while (c != -1 && c != 'F' && c != 'f' && c != 'D' && c != 'd');
    if (c == -1) {
      call.out.line("");
      return std::nullopt;
    }
    call.out.line(std::string(1, static_cast<char>(c & ~0x20)));
    return c == 'F' || c == 'f';
  }
}

int report(CommandCall& call, int copied, int result) {
  if (result == xcopy_broken) return result;  // Ctrl+C: the interpreter says so
  call.out.line(files_copied_line(copied));
  if (result == 0 && call.out.failed()) return xcopy_write_error;
  return result;
}

}  // namespace

// XCOPY source [target] [/S] [/E]: the files of a directory (or those a
// pattern names, or one file) into a target directory that is made as
// needed, or to the names a target template makes ("C:\NEW\*.BAK"); /S also
// those of every subdirectory, /E the empty subdirectories too (it implies
// /S). A target that is not there is a file or a directory as the user
// answers DOS's question; an existing file is copied onto. Results: 0 done, 1 no file found, 4 a bad
// line, no room or a directory that could not be made, 5 a write failure.
int run_xcopy(CommandCall& call) {
  std::vector<std::string> names;
  bool subdirs = false;
  bool empties = false;
  for (const std::string& w : call.words) {
    if (!is_switch(w)) {
      names.push_back(w);
      continue;
    }
    for (const std::string& typed : switches_of(w)) {
      const std::string s = dos_names::upper(typed);
      if (s == "/S") {
        subdirs = true;
      } else if (s == "/E") {
        subdirs = empties = true;
      } else if (s != "/V" && s != "/Y" && s != "/-Y") {
        call.message("Invalid switch - " + typed);
        return xcopy_cannot_start;
      }
    }
  }
  if (!call.has_names(names.size(), 1, 2, "Invalid number of parameters")) return xcopy_cannot_start;
  const std::string& source = names[0];
  const std::string target = names.size() > 1 ? names[1] : std::string();
  DosFiles& dos = call.dos;

  Tree t{call, "*.*", "", subdirs, empties, 0, {}, false, {}};
  std::string from;
  bool single_file = false;
  if (names_directory_only(source) ||
      (!dos_names::has_wildcard(source) && dos.is_directory(source))) {
    from = source;
  } else {
    const PathParts parts = split_path(source);
    from = parts.dir;
    t.pattern = parts.name;
    single_file = !dos_names::has_wildcard(parts.name);
  }
  if (!dos.full_path(from.empty() ? "." : from) || (!from.empty() && !dos.is_directory(from))) {
    call.message("Invalid path");
    return report(call, 0, xcopy_cannot_start);
  }

  if (single_file && !dos.exists(source)) {
    call.message("File not found - " + source);
    return report(call, 0, xcopy_no_files);
  }
  // The target: a directory (made as needed); a name template whose last
  // part has wildcards ("C:\NEW\*.*": the directory C:\NEW, made as needed,
  // and the names "*.*" makes); an existing file; or, for a name that is not
  // there, what the user answers to DOS's question.
  std::string into = target;
  const PathParts to = split_path(target);
  bool to_file = false;
  if (target.empty() || names_directory_only(target) || dos.is_directory(target)) {
    // into the directory, names as found
  } else if (dos_names::has_wildcard(to.name)) {
    if (dos_names::has_wildcard(to.dir)) {
      call.message("Invalid path");
      return report(call, 0, xcopy_cannot_start);
    }
    into = to.dir;
    t.name_template = to.name;
  } else if (dos.exists(target) || DosFiles::is_device_name(target)) {
    to_file = true;
  } else {
    const std::optional<bool> file = ask_file_or_directory(call, target);
    if (!file) return report(call, 0, xcopy_cannot_start);
    to_file = *file;
  }
  if (to_file) {
    into = to.dir;
    t.name_template = to.name;
  }
  if (subdirs && !single_file) {
    if (target_inside_source(dos, from, into)) {
      call.message("Cannot perform a cyclic copy");
      return report(call, 0, xcopy_cannot_start);
    }
  }
  call.out.line("Reading source file(s)...");

  // One file to a name of its own; into a directory it goes as a pattern
  // does, under the name the directory search gives it.
  if (single_file && !t.name_template.empty()) {
    if (!into.empty() && !make_directory_tree(dos, into)) {
      call.message("Unable to create directory");
      return report(call, 0, xcopy_cannot_start);
    }
    const std::string name = t.name_template.empty()
                                 ? split_path(source).name
                                 : wildcard_target(split_path(source).name, t.name_template);
    const int r = copy_one(t, source, join_path(into, name), true);
    return report(call, t.copied, r);
  }

  const int r = copy_tree(t, from, into);
  if (r == 0 && t.devices_passed_over) return report(call, t.copied, xcopy_write_error);
  if (r == 0 && t.copied == 0) {
    call.message("File not found - " + source);
    return report(call, 0, xcopy_no_files);
  }
  return report(call, t.copied, r);
}

}  // namespace platform
