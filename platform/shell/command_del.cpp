// DEL / ERASE.
#include <algorithm>
#include <cctype>

#include "platform/shell/command_files.h"
#include "platform/shell/internal_commands.h"
#include "platform/console/console.h"
#include "platform/dos/dos_files.h"
#include "platform/base/base.h"

namespace platform {

namespace {

// "*.*", "????????.???" and the like: every name of the directory.
bool names_every_file(std::string_view name) {
  const dos_names::Padded p = dos_names::pad_name(name);
  return std::all_of(p.begin(), p.end(), [](char c) { return c == '?'; });
}

// DOS's question before a whole directory goes: the answer is a line typed
// (or read from the redirected input); Y goes on, anything else stops.
bool confirmed(CommandCall& call) {
  call.message("All files in directory will be deleted!");
  call.console.write_text("Are you sure (Y/N)?");
  int answer = 0;
  for (int c = call.in.read_char(); c != -1 && c != '\r' && c != '\n'; c = call.in.read_char()) {
    if (answer == 0 && c != ' ') {
      answer = c;
      call.console.write_char(static_cast<char>(c));
    }
  }
  call.console.write_text("\r\n");
  return answer == 'Y' || answer == 'y';
}

}  // namespace

// DEL name deletes a file, DEL pattern every file it matches, DEL dir the
// files in dir. Read-only files are refused with "Access denied" and the
// others still go.
int run_del(CommandCall& call) {
  std::vector<std::string> names;
  for (const std::string& w : call.words)
    if (!is_switch(w)) names.push_back(w);
  if (!call.has_names(names.size(), 1, 1)) return 1;
  std::string pattern = names.front();
  if (names_directory_only(pattern)) {
    pattern += "*.*";
  } else if (!dos_names::has_wildcard(pattern) && call.dos.is_directory(pattern)) {
    pattern = join_path(pattern, "*.*");
  }
  const PathParts parts = split_path(pattern);
  std::vector<std::string> devices;
  const std::vector<FoundFile> files = matching_files(call.dos, pattern, &devices);
  if (files.empty()) {
    if (report_device_names(call, parts.dir, devices) == 0) call.message("File not found");
    return 1;
  }
  if (names_every_file(parts.name) && !confirmed(call)) return 0;
  int result = 0;
  for (const FoundFile& f : files) {
    if (long_work_tick()) return 1;  // Ctrl+C: the interpreter says so
    if (const auto removed = call.dos.remove(join_path(parts.dir, f.name)); !removed) {
      call.message(dos_error_text(removed.error, "File not found"));
      result = 1;
    }
  }
  if (report_device_names(call, parts.dir, devices) != 0) result = 1;
  return result;
}

}  // namespace platform
