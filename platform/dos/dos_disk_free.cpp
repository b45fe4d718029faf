// Free space as DOS reports it: 16-bit cluster counts of 512-byte sectors.
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/dos_files.h"

namespace platform {

namespace {

constexpr std::uint64_t bytes_per_sector = 512;
constexpr std::uint64_t max_sectors_per_cluster = 64;
constexpr std::uint64_t max_clusters = 65535;

// The smallest cluster (1 to 64 sectors) with which the disk's size fits in
// 65535 clusters; 64 sectors for larger disks, whose counts are then cut to
// 65535, so free clusters x 512 x 64 stays below 2^31.
DiskFree clusters_of(std::uint64_t total_bytes, std::uint64_t free_bytes) {
  std::uint64_t sectors_per_cluster = 1;
  while (sectors_per_cluster < max_sectors_per_cluster &&
         total_bytes / (bytes_per_sector * sectors_per_cluster) > max_clusters)
    sectors_per_cluster *= 2;
  const std::uint64_t cluster = bytes_per_sector * sectors_per_cluster;
  DiskFree out;
  out.bytes_per_sector = static_cast<std::uint16_t>(bytes_per_sector);
  out.sectors_per_cluster = static_cast<std::uint16_t>(sectors_per_cluster);
  out.total_clusters = static_cast<std::uint16_t>(std::min(total_bytes / cluster, max_clusters));
  out.free_clusters = static_cast<std::uint16_t>(std::min(free_bytes / cluster, max_clusters));
  return out;
}

}  // namespace

Result<DiskFree> DosFiles::disk_free(int drive) const {
  const int d = drive == 0 ? current_drive_ : drive - 1;
  if (d < 0 || d >= drive_count_max) return Result<DiskFree>::failure(EINVAL);
  if (!is_mapped(d)) return Result<DiskFree>::failure(ENXIO);
  const Drive& info = *drives_[static_cast<std::size_t>(d)];
  if (info.free_bytes_override)
    return success(clusters_of(*info.free_bytes_override, *info.free_bytes_override));
  struct statvfs vfs {};
  if (statvfs(info.host_root.c_str(), &vfs) != 0) return Result<DiskFree>::failure(errno);
  const std::uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
  return success(clusters_of(static_cast<std::uint64_t>(vfs.f_blocks) * unit,
                             static_cast<std::uint64_t>(vfs.f_bavail) * unit));
}

}  // namespace platform
