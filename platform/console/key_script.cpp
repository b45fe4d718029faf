// The key script: a readable text of keys replayed in order, e.g.
//   C Enter 2 Enter Down Esc Alt+X "some text"   # a comment
// Tokens are separated by blanks. A token is a key name (case does not
// matter), a single printable character standing for itself, or quoted text
// typing one key per character, with \" and \\ inside. # at the start of a
// token makes the rest of the line a comment. The text is UTF-8: a character
// outside ASCII types its code page 437 byte with scan code 0, as the PC's
// Alt+keypad entry gives it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/base.h"
#include "platform/console/keyboard.h"

namespace platform {

namespace {

struct NamedKey {
  std::string_view name;  // lower case
  std::uint16_t code;
};

constexpr std::array<NamedKey, 30> named_keys{{
    {"enter", key::enter},       {"return", key::enter},     {"esc", key::esc},
    {"escape", key::esc},        {"backspace", key::backspace}, {"tab", key::tab},
    {"shift+tab", key::shift_tab}, {"home", key::home},      {"end", key::end},
    {"pgup", key::pgup},         {"pageup", key::pgup},      {"pgdn", key::pgdn},
    {"pagedown", key::pgdn},     {"ins", key::ins},          {"insert", key::ins},
    {"del", key::del},           {"delete", key::del},       {"up", key::up},
    {"down", key::down},         {"left", key::left},        {"right", key::right},
    {"space", 0x3920},           {"ctrl+enter", 0x1C0A},     {"ctrl+backspace", 0x0E7F},
    {"ctrl+left", 0x7300},       {"ctrl+right", 0x7400},     {"ctrl+end", 0x7500},
    {"ctrl+pgdn", 0x7600},       {"ctrl+home", 0x7700},      {"ctrl+pgup", 0x8400},
}};

std::string lower_case(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool starts_with(std::string_view s, std::string_view prefix, std::string_view& rest) {
  if (s.substr(0, prefix.size()) != prefix) return false;
  rest = s.substr(prefix.size());
  return true;
}

// "1".."10" as a function key number.
std::optional<int> function_number(std::string_view digits) {
  if (digits.empty() || digits.size() > 2) return std::nullopt;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > 10) return std::nullopt;
  return n;
}

// F-keys with their Shift, Ctrl and Alt forms: "f1", "shift+f10", ...
std::optional<std::uint16_t> function_key(std::string_view name) {
  struct Form {
    std::string_view prefix;
    std::uint16_t (*code)(int);
  };
  const std::array<Form, 4> forms{{
      {"f", key::f}, {"shift+f", key::shift_f}, {"ctrl+f", key::ctrl_f}, {"alt+f", key::alt_f}}};
  for (const Form& form : forms) {
    std::string_view rest;
    if (!starts_with(name, form.prefix, rest)) continue;
    if (const auto n = function_number(rest)) return form.code(*n);
  }
  return std::nullopt;
}

// The key that types a character outside ASCII: its code page 437 byte with
// scan code 0; 0 when the code page has no such glyph.
std::uint16_t key_for_glyph(char32_t code) {
  const auto byte = unicode_to_cp437(code);
  if (!byte || *byte == 0) return 0;
  return *byte;
}

std::string hex_code(char32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
  return text;
}

// The code of one key name; the name as written, for single characters.
std::optional<std::uint16_t> code_of_name(std::string_view token) {
  if (token.size() == 1) {
    const auto c = static_cast<std::uint8_t>(token[0]);
    if (c > 0x20 && c < 0x7F) return key_for_char(c);
    return std::nullopt;
  }
  if (const auto glyph = decode_utf8(token); glyph && glyph->length == token.size()) {
    const std::uint16_t code = key_for_glyph(glyph->code);
    if (code != 0) return code;
    return std::nullopt;
  }
  const std::string name = lower_case(token);
  for (const NamedKey& k : named_keys) {
    if (k.name == name) return k.code;
  }
  if (const auto f = function_key(name)) return f;
  std::string_view rest;
  if (starts_with(name, "ctrl+", rest) && rest.size() == 1 && rest[0] >= 'a' && rest[0] <= 'z') {
    // The letter's own scan code: Ctrl+H is 0x2308, not Backspace.
    const std::uint16_t letter = key_for_char(static_cast<std::uint8_t>(rest[0]));
    return static_cast<std::uint16_t>((letter & 0xFF00) | (rest[0] - 'a' + 1));
  }
  if (starts_with(name, "alt+", rest) && rest.size() == 1) {
    const std::uint16_t code = alt_key_for_char(static_cast<std::uint8_t>(rest[0]));
    if (code != 0) return code;
  }
  return std::nullopt;
}

// Key names are separated by any white space of a text file.
bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string where(int line) { return "key script line " + std::to_string(line) + ": "; }

// The keys of a quoted text that starts at text[i] (the opening quote): each
// character types its key, a character outside ASCII its code page 437
// key, \" and \\ a quote and a backslash. i ends past the closing quote;
// the reason for text no key types or a text not closed.
Outcome<void> read_quoted_text(std::string_view text, std::size_t& i, int line,
                               std::vector<std::uint16_t>& out) {
  using R = Outcome<void>;
  const std::size_t start = i++;
  bool closed = false;
  while (i < text.size() && text[i] != '\n') {
    char ch = text[i++];
    if (ch == '"') {
      closed = true;
      break;
    }
    if (static_cast<std::uint8_t>(ch) >= 0x80) {
      const auto glyph = decode_utf8(text.substr(i - 1));
      if (!glyph) {
        return R::failure(where(line) + "not UTF-8 text in " +
                          std::string(text.substr(start, i - start)));
      }
      const std::uint16_t code = key_for_glyph(glyph->code);
      if (code == 0) {
        return R::failure(where(line) + "no key types " + hex_code(glyph->code) +
                          " (not in code page 437) in " +
                          std::string(text.substr(start, i - 1 - start + glyph->length)));
      }
      out.push_back(code);
      i += glyph->length - 1;
      continue;
    }
    if (ch == '\\') {
      if (i >= text.size() || (text[i] != '"' && text[i] != '\\')) {
        return R::failure(where(line) + "unknown escape in " +
                          std::string(text.substr(start, i - start + 1)) +
                          " (only \\\" and \\\\ are known)");
      }
      ch = text[i++];
    }
    const std::uint16_t code = key_for_char(static_cast<std::uint8_t>(ch));
    if (code == 0) {
      return R::failure(where(line) + "no key types the byte " +
                        std::to_string(static_cast<unsigned char>(ch)) + " in " +
                        std::string(text.substr(start, i - start)));
    }
    out.push_back(code);
  }
  if (!closed) {
    return R::failure(where(line) +
                      "quoted text not closed: " + std::string(text.substr(start, i - start)));
  }
  if (i < text.size() && !is_white_space(text[i]) && text[i] != '\n' && text[i] != '#') {
    return R::failure(where(line) + "a blank must follow the quoted text " +
                      std::string(text.substr(start, i - start)));
  }
  return accepted();
}

}  // namespace

Outcome<std::vector<std::uint16_t>> parse_key_script(std::string_view text) {
  using Parsed = Outcome<std::vector<std::uint16_t>>;
  std::vector<std::uint16_t> out;
  int line = 1;
  // The byte order mark some editors put in front of UTF-8 text is no key.
  constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
  std::size_t i = text.substr(0, 3) == byte_order_mark ? 3 : 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (is_white_space(c)) {
      ++i;
    } else if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '"') {
      if (auto quoted = read_quoted_text(text, i, line, out); !quoted)
        return Parsed::failure(std::move(quoted.error));
    } else {
      const std::size_t start = i;
      while (i < text.size() && !is_white_space(text[i]) && text[i] != '\n') ++i;
      const std::string_view token = text.substr(start, i - start);
      const auto code = code_of_name(token);
      if (!code) {
        return Parsed::failure(where(line) + "unknown key name \"" + std::string(token) + "\"");
      }
      out.push_back(*code);
    }
  }
  return accepted(std::move(out));
}

Outcome<std::vector<std::uint16_t>> load_key_script(const std::string& path) {
  using Loaded = Outcome<std::vector<std::uint16_t>>;
  const auto cannot_read = [&](const std::string& reason) {
    return Loaded::failure("cannot read the key script " + path + ": " + reason);
  };
  // Not blocking at the open: a named pipe with no writer would hold the
  // start for ever. It is refused below like every file that is not regular.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return cannot_read(std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (fstat(fd, &st) != 0) return cannot_read(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return cannot_read(std::strerror(EISDIR));
  if (!S_ISREG(st.st_mode)) return cannot_read("not a regular file (a device or a pipe)");
  const std::string too_large = "the key script " + path + " is larger than " +
                                std::to_string(key_script_max_bytes / (1024 * 1024)) +
                                " MiB; a key script holds at most that";
  if (static_cast<std::uintmax_t>(st.st_size) > key_script_max_bytes) return Loaded::failure(too_large);
  // Read to the end, whatever the size said: the file may have grown since.
  std::string text(static_cast<std::size_t>(st.st_size) + 1, '\0');
  std::size_t got = 0;
  for (;;) {
    if (got == text.size()) {
      if (text.size() > key_script_max_bytes) return Loaded::failure(too_large);
      text.resize(std::min(text.size() * 2, key_script_max_bytes + 1));
    }
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) {
      check_signals();
      continue;
    }
    if (n < 0) return cannot_read(std::strerror(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  auto parsed = parse_key_script(text);
  if (!parsed) return Loaded::failure(path + ": " + parsed.error);
  return parsed;
}

}  // namespace platform
