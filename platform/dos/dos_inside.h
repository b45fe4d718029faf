// What the DOS file services share inside platform/: a DOS path taken to its
// drive and to the place beneath the drive's root that it names.
#pragma once

#include <sys/stat.h>

#include "platform/dos/dos_beneath.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_folder_cache.h"

namespace platform {

struct DosFilesInside {
  using Drive = DosFiles::Drive;
  using Parsed = DosFiles::Parsed;

  struct Located {
    const Drive* drive = nullptr;
    Parsed parsed;
    beneath::Place place;
  };

  static FolderCache& cache(const DosFiles& dos) { return *dos.cache_; }

  // A mapped drive's own record (for the testing face); null when unmapped.
  static Drive* mapped_drive(DosFiles& dos, int drive) {
    return dos.is_mapped(drive) ? &*dos.drives_[static_cast<std::size_t>(drive)] : nullptr;
  }

  // The drive of a drive number (0 = A) with its root open; ENXIO when the
  // drive is not mapped or its folder cannot be opened (not ready).
  static Result<const Drive*> drive(const DosFiles& dos, int drive);

  // Is the drive's folder now another one than the root held open (a disk
  // mounted on it since)?
  static bool root_replaced(const Drive& d);
  static beneath::Root root_of(const Drive& d) {
    return beneath::Root{d.root_fd, &d.real_root, &d.host_root};
  }

  // Parses and resolves a DOS path beneath its drive's root.
  static Result<Located> locate(const DosFiles& dos, std::string_view dos_path,
                                beneath::LastLink last = beneath::LastLink::follow,
                                beneath::MissingFolders missing = beneath::MissingFolders::refuse);
  static Result<Located> locate(const DosFiles& dos, Parsed parsed,
                                beneath::LastLink last = beneath::LastLink::follow,
                                beneath::MissingFolders missing = beneath::MissingFolders::refuse);

  // The place's own status, a link not followed. The root is its folder.
  static Result<struct stat> stat_place(const beneath::Place& place);

  // The devices by name: the device's stdio file, when the folder in front
  // of the name is there (ENOENT otherwise, ENODEV for a device that is
  // not there).
  enum class Device { none, nul, con, printer, absent };
  static Device device_of(std::string_view dos_path);
  static std::FILE* open_device(const DosFiles& dos, std::string_view dos_path, const char* mode);
  // Is the folder in front of the last component of a DOS path there?
  // ENOENT when it is missing, ENOTDIR when it is a file.
  static Result<void> folder_of_name_exists(const DosFiles& dos, std::string_view dos_path);

  // The DOS names of host components below a drive's root ("C:\DEMO\SUB"),
  // each as the folder cache shows it; a component that cannot be reached
  // shows in upper case.
  static std::string dos_form(const DosFiles& dos, const Drive& drive, int letter,
                              const std::vector<std::string>& components);
};

}  // namespace platform
