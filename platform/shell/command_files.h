// What the file commands (COPY, XCOPY, DEL, REN, TYPE, ...) share: DOS
// paths taken apart and put together, the files a pattern names, a file's
// bytes copied through the drive map, a directory tree made, and DOS's words
// for a failure. Internal to platform/.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_files.h"

namespace platform {

struct CommandCall;

// The directory part of a DOS path, with its final separator or drive
// colon ("A:\PROG\", "A:", ""), and the name after it.
struct PathParts {
  std::string dir;
  std::string name;
};
PathParts split_path(std::string_view dos_path);
// dir and name with one backslash between them where dir needs one.
std::string join_path(std::string_view dir, std::string_view name);
// "C:\DEMO\", "C:\", "C:", "\": a path that can only name a directory.
bool names_directory_only(std::string_view dos_path);
bool is_switch(std::string_view word);
// The switches of a switch word: "/s/e" is "/s" and "/e", as DOS reads
// switches written together. An empty one ("/S/") is "/".
std::vector<std::string> switches_of(std::string_view word);

// DOS's own words for the failure an errno stands for ("Access denied",
// "Insufficient disk space", ...); fallback when none fits better.
std::string_view dos_error_text(int error, std::string_view fallback);

// The ordinary files (no directory, hidden or system entry) that a
// pattern names, in directory order. A missing directory names none.
// devices, when given, gets the names of host files the pattern matches
// whose names are those of DOS devices ("CON.CFG"): no DOS command can
// open them as files, and a command that passes them over must say so.
std::vector<FoundFile> matching_files(const DosFiles& dos, std::string_view pattern,
                                      std::vector<std::string>* devices = nullptr);
// DOS's word for such a file, "NAME is a device name, not a file"; 1.
int report_device_names(CommandCall& call, const std::string& dir,
                        const std::vector<std::string>& devices);
// The subdirectories of a directory, "." and ".." left out.
std::vector<std::string> subdirectories(const DosFiles& dos, std::string_view dir);
// What matching_files(dir + "*.*", &devices) and subdirectories(dir) give,
// from one search of the folder.
struct FolderEntries {
  std::vector<FoundFile> files;
  std::vector<std::string> devices;
  std::vector<std::string> subdirectories;
};
FolderEntries folder_entries(const DosFiles& dos, std::string_view dir);

// The target name that a pattern with wildcards makes of a source name, as
// COPY and REN make it: a "?" keeps the source's character at that place,
// "*" the rest of the name or extension ("*.BAK" on "README.TXT" gives
// "README.BAK").
std::string wildcard_target(std::string_view source_name, std::string_view pattern);

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;
// DosFiles::open with the file closed on every way out, or the errno.
Result<FilePtr> open_dos_file(const DosFiles& dos, std::string_view dos_path, const char* mode);
// True when both DOS paths lead to the same host file or directory.
bool same_file(const DosFiles& dos, std::string_view a, std::string_view b);
// True when two directories are one ("" is the current one). A copy from
// one folder into another cannot copy a file onto itself (the new file is
// renamed over the target, a link of the source there too, and the source
// stays whole), so only a copy within one folder looks at each file.
bool same_directory(const DosFiles& dos, std::string_view a, std::string_view b);

// The full DOS names a copy shows for the files of one folder: the full
// path of the first, then the folder's part of it and each file's name, so
// that the folder is not resolved again for every file.
class ShownNames {
 public:
  // source: the file's DOS path; name: its DOS name in the folder.
  std::string of(const DosFiles& dos, const std::string& source, std::string_view name);

 private:
  std::string folder_;  // the full path of the folder, ending in "\"
  bool known_ = false;
};

// How a copy ended.
struct CopyOutcome {
  int error = 0;  // 0: the target is whole; EINTR: broken off by Ctrl+C
  // The DOS path of the source that could not be read whole (a read error,
  // or a file that ended before its length); empty when writing failed.
  std::string unread;
  explicit operator bool() const { return error == 0; }
};

// Copies the bytes of sources, one after the other, into target; with
// append the target's own bytes come first (COPY A+B joins onto A). The
// bytes go to a new file beside the target, which takes the target's place
// only when every source was read whole, to the byte its length gave at
// the start: on any failure the old target is as it was and no cut file is
// left. A new target gets a single source's permission bits (the
// execute bits too, less the umask; never without the owner's write bit,
// as DOS copies no read-only attribute); an existing one keeps its own.
// A copy of one file keeps its times. The target drive must have room
// before the copy starts (ENOSPC otherwise). Long copies look for Ctrl+C
// and the ending signals between their pieces (long_work_tick).
// The transfer loop itself is copy_stream() in command_files.cpp.
// text: COPY's /A. Each read (the target's own bytes first when append,
// then the sources) that is text ends at its first Ctrl+Z, and a text
// target gets one Ctrl+Z at its end; null: every byte of every file.
struct CopyText {
  std::vector<bool> read_as_text;
  bool target_as_text = false;
};
// What the copies of one command know of the target drive's room between
// them: the free bytes the drive last reported, less what was copied
// since. A copy that fits in that goes ahead without asking the drive
// again; one that does not asks. (Other programs may take room meanwhile:
// a copy that then meets a full disk fails as any write does, and leaves
// the old target.)
class CopyRoom {
 public:
  // Is there room on the drive of target for needed bytes, when the old
  // target gives back replaced bytes? True when the drive cannot tell (a
  // 16-bit count at its ceiling tells only "at least this").
  bool fits(const DosFiles& dos, std::string_view target, std::uint64_t needed,
            std::uint64_t replaced);
  // A copy of written bytes is done, the old target's replaced bytes freed.
  void used(std::uint64_t written, std::uint64_t replaced);

 private:
  bool known_ = false;
  int drive_ = 0;
  std::uint64_t left_ = 0;
};
// room: the command's CopyRoom; null asks the drive for this copy alone.
CopyOutcome copy_file_bytes(const DosFiles& dos, const std::vector<std::string>& sources,
                            const std::string& target, bool append,
                            const CopyText* text = nullptr, CopyRoom* room = nullptr);
// COPY's and XCOPY's last line: the count right-aligned in nine places.
std::string files_copied_line(int count);
// DOS's words for a failed copy: its read fault for a source that could
// not be read whole, otherwise those of the errno ("File creation error"
// when none fits better). Empty for a copy broken off by Ctrl+C.
std::string copy_failure_text(const DosFiles& dos, const CopyOutcome& outcome);

// Makes a directory and every missing directory above it (none when it
// exists already), or gives the errno of the first that could not be made.
Result<void> make_directory_tree(const DosFiles& dos, std::string_view dos_path);

}  // namespace platform
