// Start-up of the window system: buffers, the free-space test, the placement
// of the swap files and their zero-filled slots.
#include <algorithm>
#include <cerrno>
#include <array>
#include <cstring>
#include <new>
#include <string>

#include "platform/machine/machine.h"
#include "winlib/library_file.h"
#include "winlib/library_state.h"
#include "winlib/window_manager.h"

namespace winlib {

namespace {

constexpr std::size_t current_directory_max = 78;

struct SwapFileKind {
  const char* name;          // on disk, after the directory part
  const char* open_message;  // the open that follows the creation failed
  const char* write_message; // a slot was not written whole
  std::size_t slot_size;
};

constexpr std::array<SwapFileKind, swap_file_count> swap_files{{
    {"\\win.dat", "Can't open WIN.DAT file in init_window",
     "Write error WIN.DAT file in init_window", swap_slot_size},
    {"\\menutemp.dat", "Can't open MENUTEMP.DAT file in init_window",
     "Write error MENUTEMP.DAT file in init_window", text_page_size},
    {"\\screen.dat", "Can't open SCREEN.DAT file in init_window",
     "Write error SCREEN.DAT file in init_window", swap_slot_size},
}};

template <typename T>
bool allocate(std::unique_ptr<T>& buffer) {
  buffer.reset(new (std::nothrow) T());
  return buffer != nullptr;
}

bool allocate_buffers() {
  LibraryState& s = library();
  return allocate(s.work_image) && allocate(s.saved_image) && allocate(s.print_page) &&
         allocate(s.page_buffer) && allocate(s.directory) &&
         allocate(s.swap_paths[win_dat]) && allocate(s.swap_paths[menutemp_dat]) &&
         allocate(s.swap_paths[screen_dat]);
}

[[noreturn]] void fail(const char* message) {
  platform::console().write_text(message);
  platform::end_program(1);
}

// The drive of the free-space test (1 = A): a first character A-G in either
// case, otherwise the current drive.
int free_space_drive(const char* swap_drive) {
  const auto c = static_cast<signed char>(swap_drive[0]);
  if (c >= 'A' && c <= 'G') return c - 'A' + 1;
  if (c >= 'a' && c <= 'g') return c - 'a' + 1;
  return platform::dos().current_drive() + 1;
}

// Swap units of 4056 bytes free on the drive, in the 32-bit unsigned
// arithmetic of the DOS counts. A drive that cannot be asked has none.
std::uint32_t available_units(int drive) {
  const auto space = platform::dos().disk_free(drive);
  if (!space) return 0;
  const platform::DiskFree& free = *space;
  const std::uint32_t bytes = std::uint32_t{free.free_clusters} * free.bytes_per_sector *
                              free.sectors_per_cluster;
  return bytes / static_cast<std::uint32_t>(swap_slot_size);
}

// Copies text into a buffer with its NUL; false when it does not fit.
bool copy_text(PathBuffer& buffer, const std::string& text) {
  if (text.size() >= buffer.size()) return false;
  std::fill(buffer.begin(), buffer.end(), '\0');
  std::copy(text.begin(), text.end(), buffer.begin());
  return true;
}

// The directory part of the swap paths, into the directory buffer: the root
// of the named drive ("C" becomes "C:" in the caller's buffer), or the
// current directory without a trailing backslash. False when none fits.
bool choose_directory(char* swap_drive, int drive) {
  LibraryState& s = library();
  const bool names_drive = std::strcmp(swap_drive, "A") >= 0 && std::strcmp(swap_drive, "G") <= 0;
  std::string part;
  if (names_drive && drive != platform::dos().current_drive() + 1) {
    std::strcat(swap_drive, ":");
    part = swap_drive;
  } else {
    part = platform::dos().current_directory(0).value_or(std::string());
    if (part.empty() || part.size() > current_directory_max) return false;
    if (part.back() == '\\') part.pop_back();
  }
  return copy_text(*s.directory, part);
}

bool build_paths() {
  LibraryState& s = library();
  const std::string directory = s.directory->data();
  for (std::size_t i = 0; i < swap_file_count; ++i) {
    if (!copy_text(*s.swap_paths[i], directory + swap_files[i].name)) return false;
  }
  return true;
}

// Takes the lock of the swap folder before the first file: a folder that
// cannot take it (a read-only medium, one the user cannot write) sends the
// swap files to a private folder of the user's instead, as a documentation
// CD does. A folder whose swap files another run has ends the program with
// WIN.DAT's message: the drive is in use.
void lock_swap_folder() {
  LibraryState& s = library();
  auto lock = platform::dos().lock_swap_folder(s.swap_paths[win_dat]->data());
  if (!lock && (lock.error == EROFS || lock.error == EACCES || lock.error == EPERM)) {
    const auto folder = platform::dos().private_folder();
    if (folder && copy_text(*s.directory, *folder) && build_paths())
      lock = platform::dos().lock_swap_folder(s.swap_paths[win_dat]->data());
  }
  if (!lock || *lock == platform::DosFiles::SwapLock::in_use) {
    end_window();
    fail(swap_files[win_dat].open_message);
  }
  // Files of the swap names that no run of ours left are someone's own:
  // they are never taken over (their creation fails).
  s.swap_files_ours = *lock != platform::DosFiles::SwapLock::taken;
}

// Creates one swap file with `slots` zero-filled slots; ends the program
// after its message when that fails.
void create_swap_file(std::size_t index, std::int32_t slots) {
  LibraryState& s = library();
  const SwapFileKind& kind = swap_files[index];
  const char* path = s.swap_paths[index]->data();
  // The library's own file: never through a link (a swap file named like a
  // link would overwrite whatever the link leads to), and by its own name.
  const auto own_file = s.swap_files_ours ? platform::DosFiles::CreateAs::own_file
                                          : platform::DosFiles::CreateAs::new_own_file;
  // A file that cannot be created fails as its open would.
  if (!platform::dos().create(path, own_file)) {
    end_window();
    fail(kind.open_message);
  }
  if (auto host = platform::dos().host_path(path)) {
    platform::register_cleanup_file(*host);
    s.swap_host_paths[index] = *host;
  }
  LibraryFile file(path, "r+b");
  if (!file) {
    end_window();
    fail(kind.open_message);
  }
  // The empty slots go out a run of them at a time: one write for the
  // few slots of a usual start. Not const: a constant would be 64 KB of
  // the program file, read into memory by the write; zeroed storage costs
  // no memory until written to.
  constexpr std::int32_t slots_per_write = 16;
  static std::array<std::uint8_t, swap_slot_size * slots_per_write> zeros{};
  bool whole = true;
  for (std::int32_t slot = 0; slot < slots && whole; slot += slots_per_write) {
    const std::int32_t run = std::min(slots_per_write, slots - slot);
    whole = file.write(zeros.data(), kind.slot_size * static_cast<std::size_t>(run));
  }
  // The close flushes the last slots: a failure there is a failed write.
  whole = file.close() && whole;
  if (!whole) {
    end_window();
    fail(kind.write_message);
  }
}

}  // namespace

std::int16_t init_window(std::int16_t window_slots, std::int16_t page_count,
                         std::int16_t screen_slots, char* swap_drive, std::int16_t printer) {
  // A program that has not started the machine itself gets it here, from
  // the environment, as the programs of this package start it.
  platform::start_machine_once();
  char empty[1] = {'\0'};
  if (swap_drive == nullptr) swap_drive = empty;
  LibraryState& s = library();
  critical_error_handler();  // nothing to install on this platform
  s.printer_port = static_cast<std::int16_t>(printer - 1);

  if (!allocate_buffers()) {
    platform::console().write_text("Not enough memory in init_window");
    s.release_buffers();
    platform::end_program(1);
  }
  clear_print_page();
  s.work_image->fill(0);
  s.saved_image->fill(0);
  s.page_buffer->fill(0);

  // The counts are 16-bit values widened with their sign.
  s.window_slot_count = static_cast<std::int16_t>(window_slots + 1);
  s.page_count = page_count;
  s.screen_slot_count = static_cast<std::int16_t>(screen_slots + 1);

  const int drive = free_space_drive(swap_drive);
  const std::uint32_t needed = static_cast<std::uint32_t>(s.window_slot_count) +
                               static_cast<std::uint32_t>(s.page_count) / 2 +
                               static_cast<std::uint32_t>(s.screen_slot_count);
  if (needed > available_units(drive)) {
    platform::console().write_text("Not enough disks space in init_window");
    s.release_buffers();
    platform::end_program(1);
  }

  // As DOS upper-cases: a-z only, whatever the host's locale says.
  for (char* c = swap_drive; *c != '\0'; ++c) *c = platform::dos_names::upper_char(*c);
  if (!choose_directory(swap_drive, drive) || !build_paths()) {
    // No usable name: the creation of WIN.DAT cannot happen.
    end_window();
    fail(swap_files[win_dat].open_message);
  }

  lock_swap_folder();
  create_swap_file(win_dat, s.window_slot_count);
  create_swap_file(menutemp_dat, s.page_count);
  create_swap_file(screen_dat, s.screen_slot_count);
  return 0;
}

}  // namespace winlib
