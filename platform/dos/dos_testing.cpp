// The hooks of the dos floor's testing face.
#include "platform/dos/dos_testing.h"

#include <memory>

#include "platform/dos/dos_inside.h"
#include "platform/dos/dos_left_behind.h"

namespace platform::dos_testing {

void set_free_bytes(DosFiles& dos, int drive, std::optional<std::uint64_t> bytes) {
  if (auto* d = DosFilesInside::mapped_drive(dos, drive)) d->free_bytes_override = bytes;
}

void set_read_only_medium(DosFiles& dos, int drive, bool read_only) {
  if (auto* d = DosFilesInside::mapped_drive(dos, drive)) d->read_only_medium = read_only;
}

void set_write_room(DosFiles& dos, int drive, std::optional<std::uint64_t> bytes) {
  if (auto* d = DosFilesInside::mapped_drive(dos, drive)) {
    d->write_room = bytes ? std::make_shared<std::uint64_t>(*bytes) : nullptr;
  }
}

void set_read_fault(DosFiles& dos, int drive, std::optional<DosFiles::ReadFault> fault) {
  if (auto* d = DosFilesInside::mapped_drive(dos, drive)) d->read_fault = fault;
}

void set_new_entries_denied(DosFiles& dos, int drive, bool denied) {
  if (auto* d = DosFilesInside::mapped_drive(dos, drive)) d->new_entries_denied = denied;
}

void set_quick_open(bool enabled) { beneath::set_quick_open(enabled); }

void set_private_folder_made_hook(std::function<void(const std::string&)> hook) {
  platform::set_private_folder_made_hook(std::move(hook));
}

}  // namespace platform::dos_testing
