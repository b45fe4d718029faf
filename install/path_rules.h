// How the installer takes a path of the package before it makes the
// directory: the rules the paths dialog applies and the script check
// foretells.
#pragma once

#include <cstddef>
#include <string_view>

namespace installer {

// "C:\DEMO\" gives C:\DEMO; a root, "C:\" or "\", keeps its backslash.
// Blanks at the end go too, before and after the backslash: DOS drops them
// from a name, and on a command line they would split the path.
std::string_view without_final_backslash(std::string_view path);

// The place of the first character of path that DOS names cannot hold
// (a blank, " * + , ; < = > ? [ ] |, a control character, a colon other
// than a drive's when drive_allowed), or npos when there is none; "\" and
// "/" are separators. The paths go onto command lines: a ">" or "|" there
// would redirect a command, a blank would split the path.
std::size_t refused_dos_char(std::string_view path, bool drive_allowed);

}  // namespace installer
