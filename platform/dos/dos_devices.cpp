// The DOS character devices by name. DOS finds a device name in any folder
// and with any extension ("C:\DEMO\NUL.TXT" is NUL), so such a name never
// reaches a host file.
#include <cerrno>

#include "platform/dos/dos_inside.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_stdio_files.h"

namespace platform {

namespace {

std::string_view last_name(std::string_view dos_path) {
  const auto sep = dos_path.find_last_of("\\/:");
  return sep == std::string_view::npos ? dos_path : dos_path.substr(sep + 1);
}

// "PRN:" and "C:\DEMO\NUL:" are the devices: DOS takes a colon after a
// device name (never after a drive letter alone, "C:").
std::string_view without_device_colon(std::string_view dos_path) {
  if (dos_path.size() < 3 || dos_path.back() != ':') return dos_path;
  const std::string_view before = dos_path.substr(0, dos_path.size() - 1);
  return last_name(before).size() >= 3 ? before : dos_path;
}

}  // namespace

DosFilesInside::Device DosFilesInside::device_of(std::string_view dos_path) {
  std::string_view base = last_name(without_device_colon(dos_path));
  // Blanks at the end are padding, as a path reads them ("NUL " is NUL).
  base = dos_names::unpadded(base.substr(0, base.find('.')));
  if (base.size() < 3 || base.size() > 4) return Device::none;
  const std::string name = dos_names::upper(base);
  if (name == "NUL") return Device::nul;
  if (name == "CON") return Device::con;
  if (name == "PRN" || name == "LPT1") return Device::printer;
  if (name == "AUX" || name == "COM1" || name == "COM2" || name == "COM3" || name == "COM4" ||
      name == "LPT2" || name == "LPT3")
    return Device::absent;
  return Device::none;
}

bool DosFiles::is_device_name(std::string_view dos_path) {
  return DosFilesInside::device_of(dos_path) != DosFilesInside::Device::none;
}

Result<void> DosFilesInside::folder_of_name_exists(const DosFiles& dos, std::string_view dos_path) {
  dos_path = without_device_colon(dos_path);
  const auto sep = dos_path.find_last_of("\\/:");
  std::string folder(sep == std::string_view::npos ? std::string_view(".")
                                                   : dos_path.substr(0, sep + 1));
  if (dos_names::is_drive_only(folder)) folder += '.';  // "C:NUL"
  const auto located = locate(dos, folder);
  if (!located) return Result<void>::failure(located.error);
  if (!located->place.exists) return Result<void>::failure(ENOENT);
  const auto st = stat_place(located->place);
  if (!st) return Result<void>::failure(st.error);
  if (!S_ISDIR(st->st_mode)) return Result<void>::failure(ENOTDIR);
  return success();
}

std::FILE* DosFilesInside::open_device(const DosFiles& dos, std::string_view dos_path,
                                       const char* mode) {
  if (const auto folder = folder_of_name_exists(dos, dos_path); !folder) {
    errno = folder.error;
    return nullptr;
  }
  switch (device_of(dos_path)) {
    case Device::nul:
      return streams::null_device(mode);
    case Device::con:
      if (dos.devices_.console_write || dos.devices_.console_read)
        return streams::character_device(dos.devices_.console_write, dos.devices_.console_read,
                                         nullptr, mode);
      break;
    case Device::printer:
      // The printer only takes bytes; reading it gives nothing.
      if (dos.devices_.printer_write)
        return streams::character_device(dos.devices_.printer_write, [] { return -1; },
                                         dos.devices_.printer_close, mode);
      break;
    case Device::absent:
    case Device::none:
      break;
  }
  errno = ENODEV;
  return nullptr;
}

}  // namespace platform
