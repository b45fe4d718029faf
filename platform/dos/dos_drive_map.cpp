// The drive map of a run: each drive a host folder, a disk image or archive
// taken out as a write-protected disk, or a set of such disks of which one
// is in the drive at a time, changed as floppies are swapped.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_media.h"

namespace platform {

namespace {

using dos_names::drive_of_letter;
using dos_names::is_letter;

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string drive_name(int drive) { return std::string("drive ") + static_cast<char>('A' + drive) + ":"; }

}  // namespace

// The disks of one entry of the map ("/d/disk1.img;/d/disk2.img"), images
// taken out, or the message; nothing is left behind on failure.
Outcome<std::vector<DosFiles::Disk>> DosFiles::read_disks(int drive, std::string_view text) {
  using R = Outcome<std::vector<Disk>>;
  std::vector<Disk> disks;
  auto discard = [&disks] {
    for (const Disk& d : disks) media::remove_taken_out(d.private_root);
    disks.clear();
  };
  while (true) {
    const auto semicolon = text.find(';');
    const std::string path(trimmed(text.substr(0, semicolon)));
    if (path.empty()) {
      discard();
      return R::failure(drive_name(drive) + " has an empty name in its set of disks");
    }
    struct stat st {};
    Disk disk;
    disk.source = path;
    const bool found = stat(path.c_str(), &st) == 0;
    if (!found || (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode))) {
      const int err = found ? 0 : errno;
      discard();
      return R::failure(drive_name(drive) + " " + path + " is not a directory or a disk image" +
                        (err == ENOENT ? std::string(" (it is not there)") : std::string()));
    }
    if (S_ISDIR(st.st_mode)) {
      disk.folder = path;
    } else {
      media::TakenOut taken = media::take_out(path);
      if (!taken.error.empty()) {
        discard();
        return R::failure(drive_name(drive) + " " + path + " " + taken.error);
      }
      disk.folder = std::move(taken.folder);
      disk.private_root = std::move(taken.private_root);
      disk.label = std::move(taken.label);
    }
    disks.push_back(std::move(disk));
    if (semicolon == std::string_view::npos) return accepted(std::move(disks));
    text.remove_prefix(semicolon + 1);
  }
}

Outcome<void> DosFiles::map_drives(std::string_view map_text) {
  std::array<std::optional<DiskSet>, drive_count_max> sets{};
  auto discard = [&sets] {
    for (auto& set : sets)
      if (set)
        for (const Disk& d : set->disks) media::remove_taken_out(d.private_root);
  };
  bool any = false;
  while (!map_text.empty()) {
    const auto comma = map_text.find(',');
    const std::string_view item = trimmed(map_text.substr(0, comma));
    map_text = comma == std::string_view::npos ? std::string_view() : map_text.substr(comma + 1);
    if (item.empty()) continue;
    if (item.size() < 3 || !is_letter(item[0]) || item[1] != '=') {
      discard();
      return Outcome<void>::failure("drive map entry \"" + std::string(item) +
                                    "\" is not of the form X=/directory");
    }
    const int drive = drive_of_letter(item[0]);
    const auto d = static_cast<std::size_t>(drive);
    if (sets[d]) {
      discard();
      return Outcome<void>::failure(drive_name(drive) + " is mapped twice");
    }
    auto disks = read_disks(drive, item.substr(2));
    if (!disks) {
      discard();
      return Outcome<void>::failure(std::move(disks.error));
    }
    DiskSet set;
    set.disks = std::move(*disks);
    sets[d] = std::move(set);
    any = true;
  }
  if (!any) return Outcome<void>::failure("the drive map maps no drive");
  for (int d = 0; d < drive_count_max; ++d) {
    close_drive(d);
    drop_disk_set(d);
    auto& set = sets[static_cast<std::size_t>(d)];
    if (!set) continue;
    sets_[static_cast<std::size_t>(d)] = std::move(set);
    put_disk_in(d);
  }
  if (!is_mapped(current_drive_)) {
    for (int d = drive_count_max - 1; d >= 0; --d)
      if (is_mapped(d)) current_drive_ = d;
  }
  return accepted();
}

void DosFiles::put_disk_in(int drive) {
  const DiskSet& set = *sets_[static_cast<std::size_t>(drive)];
  const Disk& disk = set.disks[static_cast<std::size_t>(*set.in_drive)];
  map_folder(drive, disk.folder);
  Drive& d = *drives_[static_cast<std::size_t>(drive)];
  d.read_only_medium = !disk.private_root.empty();
  d.volume_label = disk.label;
  if (set.disks.size() > 1) {
    d.in_drive = set.in_drive;
    d.disk = *set.in_drive;
  }
}

void DosFiles::drop_disk_set(int drive) {
  auto& set = sets_[static_cast<std::size_t>(drive)];
  if (!set) return;
  for (const Disk& d : set->disks) media::remove_taken_out(d.private_root);
  set.reset();
}

int DosFiles::disk_count(int drive) const {
  if (!is_mapped(drive)) return 0;
  const auto& set = sets_[static_cast<std::size_t>(drive)];
  return set ? static_cast<int>(set->disks.size()) : 1;
}

int DosFiles::disk_in_drive(int drive) const {
  if (!is_mapped(drive)) return 0;
  const auto& set = sets_[static_cast<std::size_t>(drive)];
  return set ? *set->in_drive : 0;
}

int DosFiles::changeable_drive() const {
  for (int d = 0; d < drive_count_max; ++d)
    if (disk_count(d) > 1) return d;
  return -1;
}

Result<std::string> DosFiles::change_disk(int drive) {
  if (!is_mapped(drive)) return Result<std::string>::failure(ENXIO);
  auto& set = sets_[static_cast<std::size_t>(drive)];
  if (!set || set->disks.size() < 2) return Result<std::string>::failure(EINVAL);
  *set->in_drive = (*set->in_drive + 1) % static_cast<int>(set->disks.size());
  put_disk_in(drive);
  return success(set->disks[static_cast<std::size_t>(*set->in_drive)].source);
}

std::string DosFiles::volume_label(int drive) const {
  return is_mapped(drive) ? drives_[static_cast<std::size_t>(drive)]->volume_label : std::string();
}

std::optional<std::string> DosFiles::map_for_programs() const {
  bool taken_out = false;
  std::string map;
  for (int d = 0; d < drive_count_max; ++d) {
    if (!is_mapped(d) || d == private_folder_drive_) continue;
    const auto& set = sets_[static_cast<std::size_t>(d)];
    if (set && !set->disks[static_cast<std::size_t>(*set->in_drive)].private_root.empty())
      taken_out = true;
    if (!map.empty()) map += ',';
    map += std::string(1, static_cast<char>('A' + d)) + "=" +
           drives_[static_cast<std::size_t>(d)]->host_root;
  }
  if (!taken_out) return std::nullopt;
  return map;
}

}  // namespace platform
