#include "platform/terminal/terminal_type.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <curses.h>
#include <term.h>

namespace platform {

namespace {

bool has_capability(const char* value) {
  return value != nullptr && value != reinterpret_cast<const char*>(-1) && *value != '\0';
}

// terminfo's padding ("$<5>", "$<2*/>"): delays for terminals of the past,
// which a terminal of today neither needs nor shows. Taken out.
std::string without_padding(std::string_view s) {
  if (s.find("$<") == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
      const std::size_t end = s.find('>', i + 2);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// What a compiled description file says about the cursor address.
enum class Addressing { cannot_tell, places_cursor, cannot_place_cursor };

// Reads the header, the counts and the offset of cup (string capability 10)
// from a compiled description: legacy (16-bit numbers) or extended-number
// format. Anything else, or a file cut short, cannot tell.
Addressing addressing_in_file(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Addressing::cannot_tell;
  // The header and tables of a description fit in 4096 bytes.
  std::array<unsigned char, 4096> data{};
  const ssize_t got = read(fd, data.data(), data.size());
  close(fd);
  if (got < 12) return Addressing::cannot_tell;
  const auto size = static_cast<std::size_t>(got);
  const auto word = [&data](std::size_t at) {
    return static_cast<std::int16_t>(data[at] | data[at + 1] << 8);
  };
  const int magic = word(0);
  const std::size_t number_size = magic == 0432 ? 2 : magic == 01036 ? 4 : 0;
  const int names = word(2);
  const int flags = word(4);
  const int numbers = word(6);
  const int strings = word(8);
  if (number_size == 0 || names < 0 || flags < 0 || numbers < 0 || strings < 0) {
    return Addressing::cannot_tell;
  }
  constexpr int cup_index = 10;
  if (strings <= cup_index) return Addressing::cannot_place_cursor;
  std::size_t at = 12 + static_cast<std::size_t>(names) + static_cast<std::size_t>(flags);
  at += at % 2;  // the numbers start on an even byte
  at += static_cast<std::size_t>(numbers) * number_size;
  const std::size_t cup_offset_at = at + 2 * cup_index;
  if (cup_offset_at + 2 > size) return Addressing::cannot_tell;
  const int offset = word(cup_offset_at);
  if (offset < 0) return Addressing::cannot_place_cursor;  // absent or cancelled
  const std::size_t text_at = at + 2 * static_cast<std::size_t>(strings) +
                              static_cast<std::size_t>(offset);
  if (text_at >= size) return Addressing::cannot_tell;
  return data[text_at] != 0 ? Addressing::places_cursor : Addressing::cannot_place_cursor;
}

// The description file curses would load for name, when it is plainly
// where curses looks first and none of the variables that move the database
// is set: the user's own folder, then the system's. Empty when that cannot
// be told for sure.
std::string description_file(std::string_view name) {
  if (std::getenv("TERMINFO") != nullptr || std::getenv("TERMINFO_DIRS") != nullptr) return {};
  if (name.empty() || name.find('/') != std::string_view::npos || name.front() == '.') return {};
  std::array<std::string, 4> folders{"", "/etc/terminfo", "/lib/terminfo",
                                     "/usr/share/terminfo"};
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    folders[0] = std::string(home) + "/.terminfo";
  }
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    std::string path = folder + "/" + name.front() + "/" + std::string(name);
    if (access(path.c_str(), F_OK) != 0) continue;
    // A description the user cannot read: curses would say why; let it.
    return access(path.c_str(), R_OK) == 0 ? path : std::string();
  }
  return {};
}

}  // namespace

std::string terminal_type_problem(const char* term, int fd) {
  const char* name = term != nullptr ? term : std::getenv("TERM");
  if (name == nullptr || *name == '\0') {
    return std::string("TERM is not set") + run_headless_hint;
  }
  // Where the description's file answers, it is not loaded here: curses
  // loads it next, and a second load costs as much as the first.
  if (const std::string file = description_file(name); !file.empty()) {
    switch (addressing_in_file(file)) {
      case Addressing::places_cursor: return {};
      case Addressing::cannot_place_cursor:
        return "the terminal type \"" + std::string(name) + "\" cannot place the cursor" +
               run_headless_hint;
      case Addressing::cannot_tell: break;
    }
  }
  // Otherwise the description is loaded and freed again, leaving the
  // current terminal as it was.
  TERMINAL* const current = cur_term;
  int status = 0;
  if (setupterm(name, fd, &status) != OK) {
    return "unknown terminal type \"" + std::string(name) + "\"" + run_headless_hint;
  }
  // A screen of windows needs the cursor placed anywhere; a terminal that
  // can only write on (dumb, a teletype) would show garbage.
  const bool addressable = has_capability(tigetstr("cup"));
  TERMINAL* const probe = cur_term;
  set_curterm(current);
  del_curterm(probe);
  if (!addressable) {
    return "the terminal type \"" + std::string(name) + "\" cannot place the cursor" +
           run_headless_hint;
  }
  return {};
}

std::string terminfo_string(const char* name) {
  const char* s = tigetstr(name);
  if (!has_capability(s)) return {};
  return without_padding(s);
}

int terminfo_number(const char* name) {
  const int n = tigetnum(name);
  return n < 0 ? -1 : n;
}

bool terminfo_flag(const char* name) { return tigetflag(name) > 0; }

namespace {

// The parameter forms cursor moves use on the terminals of today ("%i",
// "%p1%d", "%p2%d", "%%" among plain bytes), filled in without curses'
// general parameter machine, which costs a formatted print per number.
// nullopt for any other form: curses fills that in.
std::optional<std::string> with_plain_parameters(std::string_view capability, int a, int b) {
  std::array<int, 2> parameters{a, b};
  std::string out;
  out.reserve(capability.size() + 8);
  for (std::size_t i = 0; i < capability.size(); ++i) {
    if (capability[i] != '%') {
      out += capability[i];
      continue;
    }
    const std::string_view rest = capability.substr(i + 1);
    if (rest.starts_with("%")) {
      out += '%';
      i += 1;
    } else if (rest.starts_with("i")) {
      ++parameters[0];
      ++parameters[1];
      i += 1;
    } else if (rest.starts_with("p1%d") || rest.starts_with("p2%d")) {
      out += std::to_string(parameters[rest[1] == '1' ? 0 : 1]);
      i += 4;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace

std::string terminfo_with(const std::string& capability, int a, int b) {
  if (capability.empty()) return {};
  if (auto plain = with_plain_parameters(capability, a, b)) {
    if (plain->find("$<") == std::string::npos) return std::move(*plain);
    return without_padding(*plain);
  }
  const char* s = tiparm(capability.c_str(), a, b);
  return s != nullptr ? without_padding(s) : std::string();
}

char line_drawing_char(std::string_view acsc, char letter) {
  for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
    if (acsc[i] == letter) return acsc[i + 1];
  }
  return 0;
}

}  // namespace platform
