// DOS drives, paths and files on host directories. Drives A-Z map to host
// directories; DOS keeps one current drive and a current directory per drive.
// Paths are DOS paths ("C:\DEMO\FILE.TXT", "/" accepted as "\"), resolved
// without regard to case and never above a drive's root.
//
// Errors: every call reports its host errno itself, as a Result's error;
// only open(), which hands out a stdio FILE*, sets errno, for the library's
// I/O error rule. The numbers stand for DOS's:
//   ENOENT  file not found          ENOTDIR  path not found (find_files)
//   EACCES  access denied: a read-only file, or a link that leads out of
//           its drive
//   ENXIO   drive not ready: the drive letter is not mapped
//   EROFS   write-protected disk: a write on a read-only medium
//   EINVAL  a name DOS cannot have: a malformed path, or a new name with
//           nothing before its dot (".CFG", a hidden file on the host)
//   EMEDIUMTYPE  invalid disk change: a file opened on a disk of a set that
//           is no longer in the drive
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/base.h"
#include "platform/dos/dos_environment.h"
#include "platform/dos/dos_names.h"

namespace platform {

inline constexpr int drive_count_max = 26;
// Drive C:'s folder in the home folder when no drive map is set.
inline constexpr const char* default_c_folder = "dos";

// Free space as DOS reports it (int 21h function 36h): 16-bit counts, so a
// large host disk reads as at most about 2 GB free, as it did on DOS.
struct DiskFree {
  std::uint16_t free_clusters = 0;
  std::uint16_t total_clusters = 0;
  std::uint16_t bytes_per_sector = 0;
  std::uint16_t sectors_per_cluster = 0;
};

// One entry of a directory search.
struct FoundFile {
  std::string name;  // 8.3 form, upper case ("README.TXT", "LONGFI~1.TXT")
  std::uint8_t attributes = 0;
  std::uint32_t size = 0;
};

namespace attr {
inline constexpr std::uint8_t read_only = 0x01;
inline constexpr std::uint8_t hidden = 0x02;
inline constexpr std::uint8_t system = 0x04;
inline constexpr std::uint8_t volume = 0x08;  // the volume label, searched for alone
inline constexpr std::uint8_t directory = 0x10;
inline constexpr std::uint8_t archive = 0x20;
}  // namespace attr

// What a copy needs to know of a file besides its bytes.
struct FileStatus {
  std::int64_t length = 0;
  std::uint32_t mode = 0;  // the host's permission bits (0777)
  std::timespec accessed{};
  std::timespec modified{};
  bool device = false;     // a DOS device: no length, no bits, no times
};

// The identity of a file or folder on the host, whatever names lead to it.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
  auto operator<=>(const FileId&) const = default;
};

class FolderCache;

// A file written in the place of another, as a copy makes its target: a
// new file beside the target under a name DOS never sees, put in the
// target's place by commit() only when it is whole, so that a copy that
// fails half way leaves the old target as it was. Removed again on every
// other way out, also when the run is ended by a signal.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ReplacementFile(ReplacementFile&& other) noexcept;
  ReplacementFile& operator=(ReplacementFile&& other) noexcept;

  // Where the bytes go.
  std::FILE* file() const { return file_; }
  // The times the target gets at commit (a copy keeps its source's).
  void keep_times(std::timespec accessed, std::timespec modified);
  // Writes out what is buffered, gives the file its bits and times and
  // renames it over the target. On failure nothing is replaced and the
  // new file is gone.
  Result<void> commit();
  // The length of the file the commit replaces (0 when the target is new):
  // the room it gives back.
  std::int64_t replaced_length() const { return replaced_length_; }

 private:
  friend class DosFiles;
  void discard();
  Result<void> give_name();

  std::FILE* file_ = nullptr;
  int fd_ = -1;          // the descriptor under file_ (stays file_'s)
  int folder_ = -1;      // O_PATH descriptor of the target's folder (ours)
  std::string temp_name_;
  std::string target_name_;
  std::string temp_host_;  // registered for the run's ending
  std::uint32_t mode_ = 0;
  bool times_ = false;
  std::timespec accessed_{};
  std::timespec modified_{};
  bool target_existed_ = true;
  bool unnamed_ = false;   // an O_TMPFILE file: linked under the target's name
  std::int64_t replaced_length_ = 0;
  FolderCache* cache_ = nullptr;
};

// What the character devices CON, PRN and LPT1 are connected to. A device
// whose link is left empty is not there: opening it fails with ENODEV, as
// AUX, COM1-COM4, LPT2 and LPT3 always do.
struct DeviceLinks {
  // CON output: the console's text output.
  std::function<Result<void>(std::string_view bytes)> console_write;
  // CON input: the next byte typed, or -1 at the end of input.
  std::function<int()> console_read;
  // PRN and LPT1: the bytes for the printer.
  std::function<Result<void>(std::string_view bytes)> printer_write;
  // PRN and LPT1 closed: the end of a print job.
  std::function<void()> printer_close;
};

struct DosFilesInside;

class DosFiles {
 public:
  // An empty map: no drive is mapped; A: is current.
  DosFiles();
  ~DosFiles();
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;
  DosFiles(DosFiles&& other) noexcept;
  DosFiles& operator=(DosFiles&& other) noexcept;

  // Maps drive (0 = A) to a host directory. The drive's current directory
  // becomes its root. No DOS path on the drive reaches outside that
  // directory, also not through a link (such a link gives EACCES).
  void map_drive(int drive, std::string host_dir);
  // Parses "A=/media/disk,C=/srv/dos" and replaces the map with it. A
  // drive may be a disk image or an archive (FAT, ISO 9660, zip: its files
  // are taken out, see dos_media.h, and the drive is a write-protected
  // disk), or a set of disks, folders or images, separated by ";"
  // ("A=/d/disk1.img;/d/disk2.img"): the first is in the drive, change_disk
  // puts in the next. A malformed text, a letter given twice, no drive, an
  // image that cannot be read or a path that is neither a directory nor a
  // file leaves the map unchanged, with a message that names the drive and
  // the file. A path cannot hold a comma or a semicolon.
  Outcome<void> map_drives(std::string_view map_text);
  // The setup of a program start: the map from the text (may be empty: A is
  // start_dir, C is the folder default_c_folder in home, made 0700 when
  // missing), current drive and directory from start_dir. With a
  // map, the drive whose directory holds start_dir is current at that place;
  // when none holds it, the lowest mapped drive at its root. A message for
  // the user when the map or C:'s own folder cannot be had.
  Outcome<void> start(std::string_view drive_spec, const std::string& start_dir,
                      const std::string& home);
  bool is_mapped(int drive) const;

  // Sets of disks. The number of disks of a drive's set (1 for a drive of
  // one folder or image, 0 when not mapped), the one in the drive (0 =
  // the first), and the lowest drive whose set has more than one disk
  // (-1: none), the drive a disk-change key acts on.
  int disk_count(int drive) const;
  int disk_in_drive(int drive) const;
  int changeable_drive() const;
  // Puts the next disk of the set in the drive (after the last, the first
  // again), as a floppy is swapped: the drive's current directory is its
  // root again, listings of the old disk are not used, and files opened on
  // it fail with EMEDIUMTYPE while it is out. The file it came from (the
  // image or folder as the map names it). ENXIO unmapped, EINVAL a single disk.
  Result<std::string> change_disk(int drive);
  // The volume label of the disk in the drive (images have them); empty
  // when it has none.
  std::string volume_label(int drive) const;
  // The map as a program started from this run should be given it, when a
  // drive holds a disk taken out of an image: each drive its folder now
  // (the disk in the drive, taken out), the private folder of swap files
  // left out. nullopt when every drive is a folder of its own and the map
  // the run was given serves as it is.
  std::optional<std::string> map_for_programs() const;
  Result<std::string> drive_root(int drive) const;  // ENXIO when not mapped

  int current_drive() const { return current_drive_; }  // 0 = A
  // Makes drive current when it is mapped. Answers the number of drives as
  // DOS 3+ does: the greatest of 5 and the highest mapped drive number + 1.
  int select_drive(int drive);
  int drive_count() const;

  // Current directory of a drive (0 = current drive, 1 = A) in DOS form,
  // "C:\DEMO" or "C:\". ENXIO when the drive is not mapped.
  Result<std::string> current_directory(int drive = 0) const;
  // CD: ENOENT for a missing directory, ENXIO for an unmapped drive.
  Result<void> change_directory(std::string_view dos_path);

  // The host path of a DOS path. Existing components are found without
  // regard to case, also by their short form (LONGFI~1.TXT); missing ones
  // keep the name as written. Wildcards are kept as written. EINVAL for a
  // malformed path, ENXIO for an unmapped drive.
  Result<std::string> host_path(std::string_view dos_path) const;
  // The full DOS form of a path ("C:\DEMO\X.TXT"), without touching the disk
  // (names upper-cased, no short forms).
  Result<std::string> full_path(std::string_view dos_path) const;
  // The DOS form of a host path that lies inside a mapped drive; ENOENT when
  // no drive holds it.
  Result<std::string> dos_path_of_host(const std::string& host) const;

  // fopen with "rb", "wb", "r+b" (and the other stdio modes). A host file
  // without write permission is read-only: opening it for writing fails with
  // EACCES, as DOS does, also for root. On a read-only medium "r+b" opens for
  // reading and each write fails with EROFS, as on a write-protected disk
  // (such a file is not buffered, so that the write itself fails).
  // A device name (NUL, CON, PRN, AUX, COM1-COM4, LPT1-LPT3, any extension,
  // any folder) opens the device, never a host file. nullptr and errno on
  // failure.
  std::FILE* open(std::string_view dos_path, const char* mode) const;
  // open(dos_path, "rb"), and the status of the plain host file it opened
  // as the open looked at it (nullopt for a device), so that a copy looks
  // at its source once.
  std::FILE* open_with_status(std::string_view dos_path, std::optional<FileStatus>& status) const;
  // open() of a file of the program's own (a swap file, opened again at each
  // use): a link of the name is never followed (EACCES), whatever it leads to.
  std::FILE* open_own_file(std::string_view dos_path, const char* mode) const;
  // creat(): an ordinary read-write file, truncated.
  //   CreateAs::dos       the name as DOS finds it: an existing file of the
  //                       name in another case or by its short form is that
  //                       file, and a link inside the drive is followed;
  //   CreateAs::own_file  a file of the program's own (the swap files): the
  //                       host name exactly as written, and never a link (a
  //                       link of the name gives EACCES). The folder is not
  //                       listed for it, so a start-up in a folder of many
  //                       files costs what it costs in an empty one;
  //   CreateAs::new_own_file  as own_file, and EEXIST when anything of the
  //                       name is there (a file the program did not make).
  enum class CreateAs { dos, own_file, new_own_file };
  Result<void> create(std::string_view dos_path, CreateAs as = CreateAs::dos) const;
  Result<void> remove(std::string_view dos_path) const;
  Result<void> rename(std::string_view from, std::string_view to) const;
  Result<void> make_directory(std::string_view dos_path) const;
  Result<void> remove_directory(std::string_view dos_path) const;
  // A device name exists wherever its folder does ("C:\DEMO\NUL": C:\DEMO
  // is there), as DOS answers it.
  bool exists(std::string_view dos_path) const;
  bool is_directory(std::string_view dos_path) const;
  // Does the last component name a DOS device (NUL, CON, PRN.TXT, ...)?
  static bool is_device_name(std::string_view dos_path);
  // Length in bytes; EISDIR for a directory.
  Result<std::int64_t> file_length(std::string_view dos_path) const;
  // Length, permission bits and times of a file (a link inside the drive
  // followed); a device name gives FileStatus{.device = true}.
  Result<FileStatus> file_status(std::string_view dos_path) const;
  // The host identity of the file or folder a path leads to.
  Result<FileId> file_id(std::string_view dos_path) const;

  // The new file that is to take the place of target (see
  // ReplacementFile). A target that exists keeps its permission bits; a
  // new one gets new_mode, less the user's umask. Refused as open(target,
  // "wb") refuses: EACCES for a read-only file or a link out of the drive,
  // EISDIR, EROFS, EINVAL for a name DOS cannot have. A device target is
  // written directly (commit closes it).
  Result<ReplacementFile> open_replacement(std::string_view target,
                                           std::uint32_t new_mode = 0666) const;

  // Free space of a drive (0 = current, 1 = A); ENXIO unmapped, EINVAL for a
  // number past Z.
  Result<DiskFree> disk_free(int drive) const;

  // A private folder of the user's (mode 0700, in the host's temporary
  // folder), made at the first call and mapped to the highest free drive
  // letter; removed, when empty, with this object. Its DOS form ("Z:") is the
  // directory part of swap files whose own directory is on a read-only
  // medium. ENOSPC when no letter is free.
  Result<std::string> private_folder();

  // The lock of the swap files of a folder: a dot-named file in the folder
  // of the DOS path (which no DOS name reaches) holding the owner's process
  // id, with a lock that goes with the process. One per object; a second
  // call moves it.
  //   taken        no run had the folder: its swap-named files are not ours;
  //   left_behind  the lock file of a run that is gone (ended by SIGKILL):
  //                the swap files there are that run's, to be taken over;
  //   shared       held by the run that started this program (its
  //                environment says so): the same swap files, as under DOS;
  //   in_use       held by another run.
  // EROFS, EACCES and the like when the folder cannot take the lock file.
  enum class SwapLock { taken, left_behind, shared, in_use };
  Result<SwapLock> lock_swap_folder(std::string_view dos_path);
  // Removes the lock file of lock_swap_folder (when this run owns it) and
  // lets the lock go.
  void release_swap_lock();

  // The devices' connections (the machine sets them up).
  void set_devices(DeviceLinks links) { devices_ = std::move(links); }
  // A drive whose writes fail as on a write-protected disk (a drive made
  // from a disk image, or one a test made so).
  bool is_read_only_medium(int drive) const {
    return is_mapped(drive) && drives_[static_cast<std::size_t>(drive)]->read_only_medium;
  }
  // A read fault that tests set on a drive (platform/dos/dos_testing.h).
  struct ReadFault {
    std::uint64_t after = 0;
    int error = 0;
  };

  // Directory search with a DOS pattern ("C:\DEMO\*.TXT") and attribute mask.
  // The matches in directory order (host names sorted bytewise, "." and ".."
  // first in a subdirectory). ENOENT when nothing matches (DOS's "file not
  // found"), ENOTDIR when the directory is missing ("path not found").
  Result<std::vector<FoundFile>> find_files(std::string_view pattern, std::uint8_t mask) const;

 private:
  friend struct DosFilesInside;
  struct Drive {
    std::string host_root;              // host directory, no trailing slash
    std::string real_root;              // the same with links resolved
    mutable int root_fd = -1;           // O_PATH descriptor of the root (-1: not ready)
    mutable std::int64_t root_looked_ns = 0;  // when root_fd was last compared with the folder
    std::vector<std::string> current;   // current directory components, host spelling
    std::optional<std::uint64_t> free_bytes_override;
    bool read_only_medium = false;
    std::shared_ptr<std::uint64_t> write_room;  // tests: bytes writes may still take
    std::optional<ReadFault> read_fault;        // tests: reads that fail
    bool new_entries_denied = false;  // tests: folders the user may not write in
    std::string volume_label;
    // A drive of a set: which of its disks is in (shared with the files
    // opened on it) and which one this is.
    std::shared_ptr<const int> in_drive;
    int disk = 0;
  };
  // One disk of a drive's set: a folder, or an image's files taken out.
  struct Disk {
    std::string source;        // as the map names it
    std::string folder;        // the host folder the drive maps
    std::string private_root;  // what was taken out (empty for a folder)
    std::string label;
  };
  struct DiskSet {
    std::vector<Disk> disks;
    std::shared_ptr<int> in_drive = std::make_shared<int>(0);
  };
  static Outcome<std::vector<Disk>> read_disks(int drive, std::string_view text);
  void map_folder(int drive, std::string host_dir);
  void put_disk_in(int drive);
  void drop_disk_set(int drive);  // removes the disks taken out
  struct Parsed {
    int drive = 0;
    std::vector<std::string> components;  // normalised, . and .. applied
  };
  Result<Parsed> parse(std::string_view dos_path) const;
  // status, when given, gets the status of the plain host file opened.
  std::FILE* open_file(std::string_view dos_path, const char* mode, bool own_file,
                       std::optional<FileStatus>* status) const;
  // The folder of a file of the program's own, as DOS finds it, and the
  // file's host name exactly as written.
  struct OwnPlace {
    const Drive* drive = nullptr;
    UniqueFd folder;
    std::string name;
  };
  Result<OwnPlace> own_place(std::string_view dos_path) const;
  void close_drive(int drive);

  std::array<std::optional<Drive>, drive_count_max> drives_{};
  std::array<std::optional<DiskSet>, drive_count_max> sets_{};
  int current_drive_ = 0;
  std::unique_ptr<FolderCache> cache_;
  DeviceLinks devices_;
  std::string private_folder_host_;
  int private_folder_drive_ = -1;
  UniqueFd swap_lock_fd_;
  std::string swap_lock_host_;  // empty: no lock file of this run's
  int swap_lock_owner_ = 0;     // the process that took it
};

// A file read again and again at offsets, a part at a time: the install
// script during one scan, a batch file while it runs. The DOS path is
// resolved and the file opened at the first read and held open; each later
// read first asks the open file whether anything has happened to it (its
// size, times and links), and reads at the offset. A file that has changed
// in any way since the last read, or so recently that its clock could not
// show a second change, is opened by its DOS path again before the read, so
// that a file written, replaced, renamed or deleted is seen at the next
// read, as DOS, which opens it by name each time, would see it.
class DosFileReader {
 public:
  // With Keep::block the reader keeps the last 8 KiB it read from the file
  // and gives a later read inside them from there, as long as the look at
  // the file before it shows the file unchanged (the same bytes a new read
  // would give). Keep::nothing reads the file at every call.
  enum class Keep { nothing, block };
  DosFileReader(const DosFiles& dos, std::string dos_path, Keep keep = Keep::nothing);
  ~DosFileReader();
  DosFileReader(const DosFileReader&) = delete;
  DosFileReader& operator=(const DosFileReader&) = delete;

  const std::string& path() const { return path_; }
  // Reads up to size bytes at offset into buffer: the number read (fewer at
  // the end of the file, 0 past it), or the errno of the open or the read
  // (ENOENT when the file has gone).
  Result<std::size_t> read(char* buffer, std::size_t size, std::int64_t offset);
  // The caller's word that nothing it did since the last read or version
  // can have changed the file (true), or that something may have (false).
  // While its word holds, the reads take the file as last looked at without
  // looking again, for as long as that look is recent enough (10 ms) to
  // stand for changes made from outside the run too.
  void trust_unchanged(bool unchanged) { trusted_ = unchanged; }
  // A number that stays the same for as long as the file stays the same
  // (checked now); what a caller derived from the file's bytes (a batch
  // file's labels) holds while it does. ENOENT when the file has gone.
  Result<std::uint64_t> version();

 private:
  struct Seen {
    std::uint64_t dev = 0, ino = 0, links = 0;
    std::int64_t size = 0, mtime_ns = 0, ctime_ns = 0;
    bool operator==(const Seen&) const = default;
  };
  Result<void> check();  // fd_ on the file as it is now
  void stop_stamping_access();

  const DosFiles& dos_;
  std::string path_;
  Keep keep_;
  std::vector<char> block_;       // Keep::block: bytes of the file from block_at_
  std::int64_t block_at_ = 0;
  std::uint64_t block_of_ = 0;    // the version block_ was read in
  bool block_valid_ = false;
  int fd_ = -1;          // -1: not open (or a device, which is opened each time)
  bool quiet_ = false;   // fd_ no longer stamps the access time (stop_stamping_access)
  Seen seen_;
  bool settled_ = false;  // seen_ is old enough to tell the next change
  bool trusted_ = false;   // see trust_unchanged
  std::int64_t looked_ns_ = 0;  // when seen_ was last compared with the file
  std::uint64_t version_ = 0;
};

}  // namespace platform
