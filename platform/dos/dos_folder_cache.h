// The names in host folders, listed once and kept up to date, and what DOS
// makes of them: lookup of a DOS name without regard to case or by its short
// form, and the DOS names of the entries in directory order. Folders are
// given as open descriptors (O_PATH will do). Internal to platform/.
//
// A listing stays valid without being read again:
// - on a local file system, once a folder of more than 1,024 entries is
//   read a second time (a smaller one a fifth time), the kernel reports
//   every change of its names
//   (inotify, watched from before the listing is read; the first listing is
//   kept by the times), this run's own changes and those of other programs
//   alike, and the listing takes each change as it comes;
// - where no such report comes (network and user-space file systems, no
//   watch to be had, or a smaller folder), the folder's change and modification times tell: this
//   run's own changes are taken into the listing as it makes them, and a
//   listing whose folder changed within a clock tick of the last look (a
//   change in the same tick leaves the times as they were) is read again
//   once that tick has passed.
// What is kept of a folder is its names, compactly (NameSet). Of a large
// folder (more than 8,192 entries) not even those: for each entry the key
// of its DOS name (a 32-bit hash of its DOS bytes in upper case) and its
// place in the folder's directory stream (telldir), 12 bytes, so that a
// name not there is told at once and one that is there is read back from
// its place; the names that come or go after the listing are kept as names.
// The DOS names in directory order, which a short form needs (short forms
// are numbered over the whole folder in host order, so they need every
// name), are worked out from the names when a search or a short form asks
// for them, from a fresh read of a large folder, and kept until the names
// change: a folder's short forms are those a listing of all its names
// gives, whatever is kept of it between.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/base.h"
#include "platform/dos/dos_name_set.h"

namespace platform {

// A folder's entries sorted by host name (bytewise), with their DOS names.
class SortedNames {
 public:
  std::size_t size() const { return order_.size(); }
  // The host name of entry i, 0-terminated.
  const char* host(std::size_t i) const { return names_->name_at(order_[i]); }
  std::string_view dos(std::size_t i) const { return dos_[i].data(); }

 private:
  friend class FolderCache;
  using DosName = std::array<char, 13>;  // 8 + "." + 3 and its 0 byte
  const NameSet* names_ = nullptr;
  std::unique_ptr<NameSet> own_;  // the names of a large folder, read for this
  std::vector<NameSet::Place> order_;
  std::vector<DosName> dos_;
  std::vector<std::uint32_t> by_dos_;  // entry numbers, sorted by DOS name
};

class FolderCache {
 public:
  // Opens the descriptor the kernel's reports come through (one for the
  // cache's life, so that no call leaves a descriptor behind).
  FolderCache();
  FolderCache(const FolderCache&) = delete;
  FolderCache& operator=(const FolderCache&) = delete;
  ~FolderCache();

  // The host spelling of a DOS name in a folder: the exact name, else a
  // name equal without regard to case (the first by host order), else the
  // entry whose short form it is. ENOENT when none; the folder's own error
  // when it cannot be listed. A name found as written gives its status (a
  // link not followed) to exact_status when one is given; its st_mode is
  // left as it was for a name found otherwise.
  Result<std::string> find(int folder, std::string_view dos_name,
                           struct stat* exact_status = nullptr);
  // The DOS name under which a host entry of the folder shows.
  std::string dos_name_of(int folder, const std::string& host_name);
  // The entries except "." and "..", sorted by host name, with their DOS
  // names. Valid until the next call on this cache.
  Result<const SortedNames*> entries(int folder);

  // What this process itself changed in a folder, told right after the
  // change. A listing kept by the folder's times takes it and stays valid.
  void note_added(int folder, const std::string& host_name);
  void note_removed(int folder, const std::string& host_name);

  // Folders of more entries than this keep keys and places, not names
  // (8,192 unless a test sets it).
  void set_compact_above(std::size_t entries) { compact_above_ = entries; }
  // Folders of more entries than this are watched from their second
  // reading; smaller ones from their fifth, kept by their times until then
  // (1,024 unless a test sets it).
  void set_watch_above(std::size_t entries) { watch_above_ = entries; }

  // With false, no folder is watched and the times alone keep the listings
  // (as on a network file system); true watches again. For tests.
  void set_change_reports(bool enabled);

  // How many times a folder was read whole; for tests of the reuse.
  std::uint64_t listings_made() const { return listings_made_; }

 private:
  struct Listing {
    dev_t dev = 0;
    ino_t ino = 0;
    int watch = -1;  // the inotify watch that keeps it current; -1: the times do
    timespec mtime{};
    timespec ctime{};
    // Without a watch: a listing that may miss a change made in the same
    // clock tick as the last one it knows is read again from this time
    // (ns of CLOCK_REALTIME) on; 0 when it may not.
    std::int64_t recheck_at = 0;
    NameSet names;
    // A large folder: the key and place of each entry read, sorted by key,
    // and the names that came or went since (`names` is then empty).
    struct Place {
      std::uint32_t key;
      std::uint32_t place_low;  // telldir, in two halves: 12 bytes an entry
      std::uint32_t place_high;
      long place() const {
        return static_cast<long>((static_cast<std::uint64_t>(place_high) << 32) | place_low);
      }
    };
    bool compact = false;
    std::deque<Place> places;
    NameSet added;
    NameSet gone;
    // Names that are not their own DOS name and so may show as a short
    // form; with none, no short form can name an entry.
    std::size_t long_names = 0;
    bool sorted = false;  // `view` matches `names`
    SortedNames view;
    std::uint64_t last_use = 0;
    unsigned readings = 0;  // of the folder, this listing's included
  };
  // The folder's current listing, made or reused.
  Result<Listing*> listing_of(int folder);
  // The listing of a folder without a watch, when there is one.
  Listing* unwatched(int folder, struct stat& st);
  const SortedNames& sorted(Listing& l, int folder);
  void add_name(Listing& l, std::string_view name);
  void remove_name(Listing& l, std::string_view name);
  // A change of ours (add_name or remove_name) to a folder without a watch.
  void note_change(int folder, const std::string& host_name,
                   void (FolderCache::*change)(Listing&, std::string_view));
  // Takes in what the kernel reported of the watched folders.
  void take_reports();
  int start_watch(int folder);
  void drop(Listing& l);
  Result<void> read_listing(int folder, Listing& l) const;
  // The host spelling a DOS name has in a large folder, by key and place;
  // nullopt when a place no longer holds the name read there (the folder
  // was reordered), and the folder must be read through.
  std::optional<std::string> find_compact(const Listing& l, int folder,
                                          std::string_view dos_name) const;

  std::vector<Listing> listings_;
  int reports_ = -1;  // the inotify descriptor; -1: none to be had
  std::size_t compact_above_ = 8192;
  std::size_t watch_above_ = 1024;
  std::uint64_t uses_ = 0;
  std::uint64_t listings_made_ = 0;
};

}  // namespace platform
