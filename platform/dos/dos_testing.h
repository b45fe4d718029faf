// The dos floor's testing face: what tests set on a drive to make it behave
// as disks do that a test cannot easily have (a small or full disk, a
// write-protected one, one with a bad sector), and the walk beneath a root
// without its quick way. Program code never includes it (the include check
// allows only the floors' faces there).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/dos/dos_files.h"

namespace platform::dos_testing {

// The drive (0 = A, as map_drive counts) has only this many bytes free:
// disk_free then reports a disk of that size, all of it free, in whole
// clusters (512-byte ones up to 32 MB). nullopt: the host's figure.
void set_free_bytes(DosFiles& dos, int drive, std::optional<std::uint64_t> bytes);
// The drive behaves as a read-only medium, every write failing with EROFS
// as the kernel reports it for a read-only mount.
void set_read_only_medium(DosFiles& dos, int drive, bool read_only);
// Files of the drive opened by open() take only this many bytes more, then
// fail with ENOSPC as a full disk does. nullopt: no limit.
void set_write_room(DosFiles& dos, int drive, std::optional<std::uint64_t> bytes);
// Files of the drive opened for reading give fault.after bytes and then fail
// with fault.error (EIO as a bad sector does), or end early when it is 0, as
// a file cut while it is read. nullopt: read as they are.
void set_read_fault(DosFiles& dos, int drive, std::optional<DosFiles::ReadFault> fault);
// The drive's folders do not let the user make entries, as folders without
// write permission for the user refuse them (root passes permissions, so
// tests cannot have such a folder): a new file or the swap lock fails with
// EACCES.
void set_new_entries_denied(DosFiles& dos, int drive, bool denied);
// Switches the quick open beneath a root (openat2) off, to try the walk alone.
void set_quick_open(bool enabled);
// Runs hook with the host path of every private folder (of swap files, of a
// disk taken out) just after it is made, before anything is put in it: a
// test ends the process there, as a SIGKILL at that moment would. Empty:
// nothing.
void set_private_folder_made_hook(std::function<void(const std::string&)> hook);

}  // namespace platform::dos_testing
