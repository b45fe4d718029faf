// DIR.
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/base/base.h"
#include "platform/dos/dos_files.h"
#include "platform/shell/command_files.h"
#include "platform/shell/command_interpreter.h"
#include "platform/shell/internal_commands.h"

namespace platform {

namespace {

// Lines a /P page holds before DIR waits for a key: the screen's 25 less
// the question and the line it leaves.
constexpr int page_lines = 23;

struct DirSetup {
  bool wide = false;      // /W
  bool pause = false;     // /P
  bool bare = false;      // /B
  bool subdirs = false;   // /S
  std::string pattern;    // as typed; empty: *.*
};

struct DirTotals {
  int files = 0;
  std::uint64_t bytes = 0;
};

template <typename... Args>
std::string formatted(const char* format, Args... args) {
  std::array<char, 128> text{};
  std::snprintf(text.data(), text.size(), format, args...);
  return text.data();
}

// DIR's lines, with /P's wait after each screenful.
class Listing {
 public:
  Listing(CommandCall& call, bool pause, std::string folder)
      : call_(call), pause_(pause && call.out.file() == nullptr), folder_(std::move(folder)) {}

  void line(std::string_view text) {
    if (pause_ && lines_ == page_lines) {
      call_.out.write("Press any key to continue . . .");
      call_.in.read_char();
      call_.out.line("");
      call_.out.line("");
      call_.out.line("(continuing " + folder_ + ")");
      lines_ = 1;
    }
    call_.out.line(text);
    ++lines_;
  }
  void set_folder(std::string folder) { folder_ = std::move(folder); }

 private:
  CommandCall& call_;
  bool pause_;
  std::string folder_;
  int lines_ = 0;
};

// "NAME     EXT" as DIR shows an 8.3 name.
std::string padded_name(const std::string& name) {
  const auto dot = name == "." || name == ".." ? std::string::npos : name.rfind('.');
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  base.resize(std::max<std::size_t>(base.size(), 8), ' ');
  ext.resize(std::max<std::size_t>(ext.size(), 3), ' ');
  return base + " " + ext;
}

// "01-02-27  12:05p", in the host's local time.
std::string date_and_time(const std::timespec& when) {
  const std::time_t seconds = when.tv_sec;
  std::tm t{};
  localtime_r(&seconds, &t);
  const int hour = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
  return formatted("%02d-%02d-%02d  %2d:%02d%c", t.tm_mon + 1, t.tm_mday, t.tm_year % 100, hour,
                   t.tm_min, t.tm_hour < 12 ? 'a' : 'p');
}

bool read_dir_setup(CommandCall& call, DirSetup& setup) {
  for (const std::string& w : call.words) {
    if (!is_switch(w)) {
      if (!setup.pattern.empty()) {
        call.message("Too many parameters - " + w);
        return false;
      }
      setup.pattern = w;
      continue;
    }
    for (const std::string& typed : switches_of(w)) {
      const std::string s = dos_names::upper(typed);
      if (s == "/W") {
        setup.wide = true;
      } else if (s == "/P") {
        setup.pause = true;
      } else if (s == "/B") {
        setup.bare = true;
      } else if (s == "/S") {
        setup.subdirs = true;
      } else {
        call.message("Invalid switch - " + typed);
        return false;
      }
    }
  }
  return true;
}

// The folder (as typed, ending in a separator or empty) and the name
// pattern a DIR argument stands for: a directory's "*.*", a name without
// an extension's "NAME.*", as DOS reads them.
PathParts dir_pattern(const DosFiles& dos, const std::string& typed) {
  if (typed.empty()) return {"", "*.*"};
  if (names_directory_only(typed)) return {typed, "*.*"};
  if (!dos_names::has_wildcard(typed) && dos.is_directory(typed))
    return {join_path(typed, ""), "*.*"};
  PathParts parts = split_path(typed);
  if (parts.name.find('.') == std::string::npos) parts.name += ".*";
  return parts;
}

class DirRun {
 public:
  DirRun(CommandCall& call, const DirSetup& setup, Listing& out)
      : call_(call), setup_(setup), out_(out) {}

  // Lists one folder (and with /S those below it); the folder's full DOS
  // path names it in the heading.
  void list(const std::string& dir, const std::string& name_pattern) {
    if (long_work_tick()) return;
    const std::string folder = full_folder(dir);
    const Result<std::vector<FoundFile>> found =
        call_.dos.find_files(join_path(dir, name_pattern), attr::directory);
    std::vector<FoundFile> entries = found ? *found : std::vector<FoundFile>{};
    if (!entries.empty()) show(dir, folder, entries);
    if (!setup_.subdirs) return;
    for (const std::string& sub : subdirectories(call_.dos, dir.empty() ? "." : dir)) {
      if (depth_ >= 32 || folder.size() + sub.size() + 1 > command_line_max) continue;
      ++depth_;
      list(join_path(join_path(dir, sub), ""), name_pattern);
      --depth_;
    }
  }

  int folders_shown() const { return folders_; }
  const DirTotals& totals() const { return totals_; }

 private:
  // The date and time of an entry, a folder's too; empty when it cannot be
  // read.
  std::string modified(const std::string& path) const {
    const Result<std::string> host = call_.dos.host_path(path);
    struct stat st {};
    if (!host || stat(host->c_str(), &st) != 0) return {};
    return date_and_time(st.st_mtim);
  }

  std::string full_folder(const std::string& dir) const {
    const Result<std::string> full = call_.dos.full_path(dir.empty() ? "." : dir);
    return full ? *full : dir;
  }

  void show(const std::string& dir, const std::string& folder,
            const std::vector<FoundFile>& entries) {
    ++folders_;
    out_.set_folder(folder);
    DirTotals here;
    if (!setup_.bare) {
      out_.line("");
      out_.line(" Directory of " + folder);
      out_.line("");
    }
    std::string row;
    int in_row = 0;
    for (const FoundFile& f : entries) {
      const bool is_dir = (f.attributes & attr::directory) != 0;
      if (!is_dir) {
        ++here.files;
        here.bytes += f.size;
      }
      if (setup_.bare) {
        if (f.name == "." || f.name == "..") continue;
        out_.line(setup_.subdirs ? join_path(folder, f.name) : f.name);
      } else if (setup_.wide) {
        std::string cell = is_dir ? "[" + f.name + "]" : f.name;
        cell.resize(std::max<std::size_t>(cell.size(), 16), ' ');
        row += cell;
        if (++in_row == 5) {
          flush_row(row);
          in_row = 0;
        }
      } else {
        const std::string when = modified(join_path(dir, f.name));
        const std::string size = is_dir ? std::string(" <DIR>    ") : formatted("%10u", f.size);
        out_.line(padded_name(f.name) + size + " " + when);
      }
    }
    flush_row(row);
    if (!setup_.bare) out_.line(formatted("%9d file(s) %10llu bytes", here.files,
                                          static_cast<unsigned long long>(here.bytes)));
    totals_.files += here.files;
    totals_.bytes += here.bytes;
  }

  void flush_row(std::string& row) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
    if (!row.empty()) out_.line(row);
    row.clear();
  }

  CommandCall& call_;
  const DirSetup& setup_;
  Listing& out_;
  DirTotals totals_;
  int folders_ = 0;
  int depth_ = 0;
};

}  // namespace

// DIR [pattern] [/W] [/P] [/B] [/S]: the entries of a folder as DOS lays
// them out (name, extension, size or <DIR>, date and time), the count and
// bytes of its files and the bytes free on its drive. /W five names a line,
// /P a wait after each screenful, /B the names alone, /S the folders below
// too. "File not found" (and 1) when nothing matches.
int run_dir(CommandCall& call) {
  DirSetup setup;
  if (!read_dir_setup(call, setup)) return 1;
  DosFiles& dos = call.dos;
  const PathParts where = dir_pattern(dos, setup.pattern);
  const Result<std::string> folder = dos.full_path(where.dir.empty() ? "." : where.dir);
  if (!folder || !dos.is_directory(where.dir.empty() ? "." : where.dir)) {
    if (!folder && folder.error == ENXIO) {
      call.message("Invalid drive specification");
      return 1;
    }
    if (!setup.bare) call.out.line("");
    call.message("File not found");
    return 1;
  }
  const int drive = (*folder)[0] - 'A';
  Listing listing(call, setup.pause, *folder);
  if (!setup.bare) {
    const std::string label = dos.volume_label(drive);
    listing.line("");
    listing.line(label.empty() ? std::string(" Volume in drive ") + (*folder)[0] + " has no label"
                               : std::string(" Volume in drive ") + (*folder)[0] + " is " + label);
  }
  DirRun run(call, setup, listing);
  run.list(where.dir, where.name);
  if (run.folders_shown() == 0) {
    if (!setup.bare) listing.line("");
    call.message("File not found");
    return 1;
  }
  if (!setup.bare) {
    if (setup.subdirs) {
      listing.line("");
      listing.line("Total files listed:");
      listing.line(formatted("%9d file(s) %10llu bytes", run.totals().files,
                             static_cast<unsigned long long>(run.totals().bytes)));
    }
    const Result<DiskFree> free = dos.disk_free(drive + 1);
    const std::uint64_t bytes =
        free ? static_cast<std::uint64_t>(free->free_clusters) * free->sectors_per_cluster *
                   free->bytes_per_sector
             : 0;
    listing.line(formatted("%28llu bytes free", static_cast<unsigned long long>(bytes)));
  }
  return call.out.failed() ? 1 : 0;
}

}  // namespace platform
