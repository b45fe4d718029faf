// DOS's table of open files and the handles of each process: the 20 bytes
// at PSP:0018h hold, for each handle, the number of its entry in the table
// (FFh: free), as DOS keeps them, so that a child's copy shares its
// parent's files.
#include "platform/emulator/dos_machine.h"

namespace platform::emulator {

namespace {
constexpr std::uint16_t handle_table = 0x18;
constexpr std::uint16_t handles_max = 20;
constexpr std::size_t open_files_max = 255;  // entry FFh marks a free handle
}  // namespace

int DosMachine::add_handle(OpenFile entry) {
  int handle = -1;
  for (std::uint16_t h = 0; h < handles_max; ++h) {
    if (byte(current_psp, static_cast<std::uint16_t>(handle_table + h)) == 0xFF) {
      handle = h;
      break;
    }
  }
  std::size_t slot = 0;
  while (slot < open_files.size() && open_files[slot]) ++slot;
  if (handle < 0 || slot >= open_files_max) {
    if (entry.owned && entry.file != nullptr) std::fclose(entry.file);
    return -1;
  }
  if (slot == open_files.size()) open_files.emplace_back();
  entry.users = 1;
  open_files[slot] = std::move(entry);
  set_byte(current_psp, static_cast<std::uint16_t>(handle_table + handle),
           static_cast<std::uint8_t>(slot));
  return handle;
}

OpenFile* DosMachine::handle_file(std::uint16_t handle) {
  if (handle >= handles_max) return nullptr;
  const std::uint8_t slot = byte(current_psp, static_cast<std::uint16_t>(handle_table + handle));
  if (slot >= open_files.size() || !open_files[slot]) return nullptr;
  return &*open_files[slot];
}

std::uint16_t DosMachine::close_handle(std::uint16_t handle) {
  OpenFile* f = handle_file(handle);
  if (f == nullptr) return dos_error::invalid_handle;
  const std::uint8_t slot = byte(current_psp, static_cast<std::uint16_t>(handle_table + handle));
  set_byte(current_psp, static_cast<std::uint16_t>(handle_table + handle), 0xFF);
  if (--f->users > 0) return 0;
  const bool closed = !f->owned || f->file == nullptr || std::fclose(f->file) == 0;
  open_files[slot].reset();
  // What could not be written when the file was closed is lost: say so.
  return closed ? 0 : dos_error::access_denied;
}

void DosMachine::close_all_handles(std::uint16_t psp) {
  const std::uint16_t current = current_psp;
  current_psp = psp;
  for (std::uint16_t h = 0; h < handles_max; ++h) {
    if (handle_file(h) != nullptr) (void)close_handle(h);
  }
  current_psp = current;
  // DOS keeps no count of FCB files; what a process left open through its
  // FCBs is written out and closed as it ends, so nothing is lost or held.
  for (auto& f : open_files) {
    if (f && f->fcb_owner == psp) {
      if (f->owned && f->file != nullptr) std::fclose(f->file);
      f.reset();
    }
  }
}

}  // namespace platform::emulator
