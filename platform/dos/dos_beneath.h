// DOS paths resolved beneath a drive's root folder: every folder on the way
// is entered through the one before it without following a link, and a link
// is followed only as far as its target stays beneath the root, so that no
// DOS path reaches a host file outside its drive, also not through a link
// that is swapped in while the path is walked. Internal to platform/.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_folder_cache.h"
#include "platform/base/base.h"

namespace platform::beneath {

// A drive's root, as the walk needs it.
struct Root {
  int fd = -1;                // O_PATH descriptor of the root folder
  const std::string* real;    // its real host path (links resolved)
  const std::string* given;   // its host path as mapped (may go through links)
};

// Where a path leads: the entry `name` in the folder `folder`, reached
// without links. The root itself is its own folder with an empty name.
struct Place {
  UniqueFd folder;                  // O_PATH descriptor
  std::vector<std::string> real;    // host names from the root to `folder`
  std::string name;                 // host spelling of the last component
  bool exists = false;              // `name` is there (a file or folder)
  // The status of `name` (a link not followed) as the walk looked at it;
  // st_mode 0 when it did not (the root, a name not there).
  struct stat status {};
  // The host spelling of every DOS component as found (a link's own name
  // where the path goes through a link); missing ones as written.
  std::vector<std::string> spelled;
  // With MissingFolders::keep, the components after a missing `name` that
  // is not the last one, as written.
  std::vector<std::string> beyond;

  bool is_root() const { return name.empty(); }
};

enum class LastLink { follow, keep };
enum class MissingFolders { refuse, keep };

// Walks DOS components (already split, "." and ".." applied) beneath the
// root: existing names are found by the folder cache (exact, case-blind,
// short form), a link on the way is followed beneath the root. With
// LastLink::keep a link in the last component is the place itself.
// Errors: ENOENT for a missing folder on the way, ENOTDIR for a file on the
// way, EACCES for a link that leads out of the root, ELOOP for links that
// go round. With MissingFolders::keep a missing folder on the way is the
// place (not there) and the rest of the path is kept in `beyond`.
Result<Place> resolve(const Root& root, const std::vector<std::string>& components,
                      FolderCache& cache, LastLink last = LastLink::follow,
                      MissingFolders missing = MissingFolders::refuse);

// Opens a path whose components are exact host names, beneath the root in
// one step where the kernel can (openat2 with RESOLVE_BENEATH). An error
// means only that this quick way did not find it (a name in another case, a
// link through an absolute target, no openat2): resolve() then decides.
Result<UniqueFd> open_exact(const Root& root, const std::vector<std::string>& components,
                            int flags);

// Tests switch the quick way off to try the walk alone.
void set_quick_open(bool enabled);

// The host path of a place: root path, real folders, name, what lies beyond.
std::string host_of(const std::string& root_host, const Place& place);

}  // namespace platform::beneath
