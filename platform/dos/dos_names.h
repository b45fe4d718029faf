// DOS names of host directory entries: which host names are valid 8.3 names,
// the short forms (LONGFI~1.TXT) of those that are not, and the 11-character
// blank-padded form of names and search patterns; and the small rules of DOS
// text that paths, command lines and the programs above share (letters,
// blanks, drive prefixes, upper case). Part of the dos floor's face.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dos_names {

// A host entry whose name begins with a dot (".ssh", ".bashrc", ".git") is
// not there for DOS by any spelling: no search lists it, no open, deletion,
// rename, program lookup or link target reaches it, and no new name may
// begin with one. Dot files hold the user's keys and the scripts the shell
// runs at start; a disk has no business with them. "." and ".." are the
// folder's own entries, not names.
inline bool hidden_from_dos(std::string_view host_name) {
  return !host_name.empty() && host_name.front() == '.' && host_name != "." && host_name != "..";
}

// An ASCII letter: what a drive letter may be.
constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// A blank or a tab: what separates the words of a command line.
constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }
// ASCII upper case of one byte; other bytes unchanged.
constexpr char upper_char(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
// "X:" at the start of text, X a letter ("C:\DEMO", "a:FILE", "D:").
constexpr bool has_drive_prefix(std::string_view text) {
  return text.size() >= 2 && is_letter(text[0]) && text[1] == ':';
}
// Text that is a drive and nothing more ("C:").
constexpr bool is_drive_only(std::string_view text) {
  return text.size() == 2 && has_drive_prefix(text);
}
// The drive number of a drive letter, 0 for A (either case).
constexpr int drive_of_letter(char letter) { return upper_char(letter) - 'A'; }

// ASCII upper case; other bytes unchanged.
std::string upper(std::string_view text);
bool iequals(std::string_view a, std::string_view b);

// Host names are UTF-8, DOS names code page 437 bytes, mapped as Linux's FAT
// driver maps them: one character of the code page is one character of the
// host name. The host name of a DOS name: every byte above 127 becomes the
// UTF-8 of its code page 437 glyph (0x9A, U+00DC: "B\x9ARO" is "BÜRO").
std::string host_name_of(std::string_view dos_name);
// The DOS bytes of a host name: a UTF-8 name whose characters code page 437
// has, in those bytes; a name that is not UTF-8 as its bytes, as older
// versions wrote a DOS name's bytes to the host unchanged. nullopt for a
// UTF-8 name with a character the code page lacks (it gets a short form).
std::optional<std::string> dos_bytes_of(std::string_view host_name);
// DOS upper case of code page 437 bytes: ASCII letters, and the accented
// letters whose capitals the code page has (0x81 u-umlaut becomes 0x9A).
std::string dos_upper(std::string_view dos_name);
bool dos_iequals(std::string_view a, std::string_view b);

// True for a name DOS could hold (code page 437 bytes): 1-8 characters,
// optionally a dot and 1-3 characters, all of them letters, digits, bytes
// above 127 or ! # $ % & ' ( ) - @ ^ _ ` { } ~.
bool is_valid_short_name(std::string_view name);
bool has_wildcard(std::string_view name);
// A name without the dots and blanks at its end, which DOS takes as padding:
// "README." and "A.EXE " are README and A.EXE.
std::string_view unpadded(std::string_view name);

// "dir/name", with no doubled slash when dir is "/".
std::string join_host(const std::string& dir, const std::string& name);

// The DOS names of a folder's entries, given the host names sorted bytewise
// (the order the directory searches report), one for each name. A host name
// whose DOS bytes (dos_bytes_of) are a valid 8.3 name shows as them in upper
// case unless an earlier entry already shows that way (a
// name differing only in case); every other name gets a short form: its
// letters and digits upper-cased, blanks and extra dots dropped, other
// characters as "_", cut to 6 characters + "~n" + the first 3 characters of
// the last extension, n counting up past every name already taken.
// Short forms follow from the folder's contents: adding a long name that
// sorts earlier can renumber the short forms of later ones.
std::vector<std::string> dos_names_of(const std::vector<std::string>& sorted_host_names);

// A short form always holds "~"; a name without one is only ever an entry's
// own name.
inline bool may_be_short_form(std::string_view dos_name) {
  return dos_name.find('~') != std::string_view::npos;
}

// The DOS name of a host name that can be told without the folder: a valid
// ASCII 8.3 name in upper case is always its own DOS name (an all-upper spelling
// sorts before every other spelling of the same name). nullopt otherwise.
std::optional<std::string> own_dos_name(std::string_view host_name);

// A name or a search pattern as 8 + 3 blank-padded characters, upper case;
// "*" fills the rest of its part with "?". "." and ".." stay as they are.
using Padded = std::array<char, 11>;
Padded pad_name(std::string_view name);
// "?" in the pattern matches any character, the padding included.
bool padded_match(const Padded& pattern, const Padded& name);

}  // namespace platform::dos_names
