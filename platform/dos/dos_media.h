// Disk images and archives as drives: a FAT image of a floppy or a hard
// disk partition (.img, .ima, .vfd), an ISO 9660 CD image and a zip archive.
// The file is told by its content, checked whole at start (a cut image is
// refused, not read short), and its files are taken out into a private
// folder (mode 0700, in $TMPDIR or /tmp) that the drive maps as a read-only
// medium; the folder goes with the DosFiles that took it out. FAT images
// are read by mtools (mcopy, run with an argument vector), ISO 9660 and zip
// by libarchive, loaded when the first such medium is read.
// Internal to platform/.
#pragma once

#include <cstdint>
#include <string>

namespace platform::media {

enum class Kind { fat, iso9660, zip };

// A medium taken out: the folder that holds its files, its volume label
// (code page 437, blanks cut; empty when it has none), or the reason it
// could not be read. The reason names no drive or file: the caller does.
struct TakenOut {
  std::string folder;  // the drive's root, inside `private_root`
  std::string private_root;  // what remove_taken_out removes
  std::string label;
  std::string error;  // empty on success
};

// What a file holds, told from its boot sector, volume descriptors or zip
// end record and checked against its length: the kind, where a FAT file
// system starts (a partition of a hard disk image), whether its root is
// empty, the label; or why it is no readable medium (error, a predicate
// such as "is cut short: ..."). Reads only those sectors.
struct Probe {
  Kind kind = Kind::fat;
  std::uint64_t fat_offset = 0;
  bool fat_root_empty = false;
  std::string label;
  std::string error;  // empty when the file is a medium
};
Probe probe(int fd, std::uint64_t length);

// Takes the files of the image or archive at `path` out into a new private
// folder. On failure nothing is left behind.
TakenOut take_out(const std::string& path);

// Removes what take_out made, with everything in it.
void remove_taken_out(const std::string& private_root);

}  // namespace platform::media
