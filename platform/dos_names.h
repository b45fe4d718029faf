// DOS names of host directory entries: which host names are valid 8.3 names,
// the short forms (LONGFI~1.TXT) of those that are not, lookup of a DOS name
// in a host directory without regard to case, and the 11-character blank
// padded form of names and search patterns. Internal to platform/.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dos_names {

// ASCII upper case; other bytes unchanged.
std::string upper(std::string_view text);
bool iequals(std::string_view a, std::string_view b);

// True for a name DOS could hold: 1-8 characters, optionally a dot and 1-3
// characters, all of them letters, digits or ! # $ % & ' ( ) - @ ^ _ ` { } ~.
bool is_valid_short_name(std::string_view name);
bool has_wildcard(std::string_view name);

// "dir/name", with no doubled slash when dir is "/".
std::string join_host(const std::string& dir, const std::string& name);

struct Entry {
  std::string host;  // the host spelling
  std::string dos;   // upper-case 8.3 name or short form
};

// The entries of a host directory except "." and "..", sorted by host name
// (bytewise), which is the order the directory searches report. A valid 8.3
// name shows in upper case unless an earlier entry already shows that way (a
// name differing only in case); every other name gets a short form: its
// letters and digits upper-cased, blanks and extra dots dropped, other
// characters as "_", cut to 6 characters + "~n" + the first 3 characters of
// the last extension, n counting up past every name already taken.
// Short forms follow from the directory's contents: adding a long name that
// sorts earlier can renumber the short forms of later ones.
std::vector<Entry> list_directory(const std::string& host_dir);

// The host spelling of a DOS name in a host directory: the exact name, else
// a name equal without regard to case (the first by host order), else the
// entry whose short form it is. nullopt when none.
std::optional<std::string> find_host_name(const std::string& host_dir, std::string_view dos_name);

// A path below a host root, each component found as find_host_name finds
// it. From the first component that is missing on, the components keep the
// spelling given (a new file or directory gets the name as written).
struct Resolved {
  std::string host;                // the host path
  std::vector<std::string> names;  // the host spelling of each component
  bool found = true;               // every component exists
};
Resolved resolve(const std::string& host_root, const std::vector<std::string>& components);

// The DOS name under which a host entry shows ("readme.txt" -> "README.TXT").
std::string dos_name_of(const std::string& host_dir, const std::string& host_name);

// A name or a search pattern as 8 + 3 blank-padded characters, upper case;
// "*" fills the rest of its part with "?". "." and ".." stay as they are.
using Padded = std::array<char, 11>;
Padded pad_name(std::string_view name);
// "?" in the pattern matches any character, the padding included.
bool padded_match(const Padded& pattern, const Padded& name);

}  // namespace platform::dos_names
