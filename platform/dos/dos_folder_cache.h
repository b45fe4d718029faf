// The names in host folders, listed once and reused while a folder is
// unchanged, and what DOS makes of them: lookup of a DOS name without regard
// to case or by its short form, and the DOS names of the entries in
// directory order. Folders are given as open descriptors (O_PATH will do).
// Internal to platform/.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/base.h"

namespace platform {

class FolderCache {
 public:
  struct Entry {
    std::string host;  // the host spelling
    std::string dos;   // upper-case 8.3 name or short form
  };

  // The host spelling of a DOS name in a folder: the exact name, else a
  // name equal without regard to case (the first by host order), else the
  // entry whose short form it is. ENOENT when none; the folder's own error
  // when it cannot be listed.
  Result<std::string> find(int folder, std::string_view dos_name);
  // The DOS name under which a host entry of the folder shows.
  std::string dos_name_of(int folder, const std::string& host_name);
  // The entries except "." and "..", sorted by host name (bytewise), with
  // their DOS names. The vector lives until the next call on this cache.
  Result<const std::vector<Entry>*> entries(int folder);

  // What this process itself changed in a folder: the listing, when there is
  // one, takes the change and stays valid (one look at the folder instead of
  // a new listing).
  void note_added(int folder, const std::string& host_name);
  void note_removed(int folder, const std::string& host_name);

  // How many times a folder was read whole; for tests of the reuse.
  std::uint64_t listings_made() const { return listings_made_; }

 private:
  struct Listing {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
    timespec ctime{};
    // A listing made within a clock tick of the folder's last change might
    // miss a change in the same tick that leaves the times as they are; it
    // is used once and made again next time.
    bool trusted = false;
    std::vector<std::string> names;  // in the order read
    bool sorted = false;             // `sorted_entries` matches `names`
    std::vector<Entry> sorted_entries;
    std::uint64_t last_use = 0;
  };
  // The folder's current listing, made or reused. nullptr with the error.
  Listing* listing_of(int folder, int& error);
  Listing* cached(int folder, struct stat& st);
  const std::vector<Entry>& sorted(Listing& l);

  std::vector<Listing> listings_;
  std::uint64_t uses_ = 0;
  std::uint64_t listings_made_ = 0;
};

}  // namespace platform
