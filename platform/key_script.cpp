// The key script: a readable text of keys replayed in order, e.g.
//   C Enter 2 Enter Down Esc Alt+X "some text"   # a comment
// Tokens are separated by blanks. A token is a key name (case does not
// matter), a single printable character standing for itself, or quoted text
// typing one key per character, with \" and \\ inside. # at the start of a
// token makes the rest of the line a comment.
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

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

// The code of one key name; the name as written, for single characters.
std::optional<std::uint16_t> code_of_name(std::string_view token) {
  if (token.size() == 1) {
    const auto c = static_cast<std::uint8_t>(token[0]);
    if (c > 0x20 && c < 0x7F) return key_for_char(c);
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

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string where(int line) { return "key script line " + std::to_string(line) + ": "; }

}  // namespace

bool parse_key_script(std::string_view text, std::vector<std::uint16_t>& keys,
                      std::string& error) {
  std::vector<std::uint16_t> out;
  int line = 1;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (is_blank(c)) {
      ++i;
    } else if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '"') {
      const std::size_t start = i++;
      bool closed = false;
      while (i < text.size() && text[i] != '\n') {
        char ch = text[i++];
        if (ch == '"') {
          closed = true;
          break;
        }
        if (ch == '\\') {
          if (i >= text.size() || (text[i] != '"' && text[i] != '\\')) {
            error = where(line) + "unknown escape in " + std::string(text.substr(start, i - start + 1)) +
                    " (only \\\" and \\\\ are known)";
            return false;
          }
          ch = text[i++];
        }
        const std::uint16_t code = key_for_char(static_cast<std::uint8_t>(ch));
        if (code == 0) {
          error = where(line) + "no key types the byte " +
                  std::to_string(static_cast<unsigned char>(ch)) + " in " +
                  std::string(text.substr(start, i - start));
          return false;
        }
        out.push_back(code);
      }
      if (!closed) {
        error = where(line) + "quoted text not closed: " + std::string(text.substr(start, i - start));
        return false;
      }
      if (i < text.size() && !is_blank(text[i]) && text[i] != '\n' && text[i] != '#') {
        error = where(line) + "a blank must follow the quoted text " +
                std::string(text.substr(start, i - start));
        return false;
      }
    } else {
      const std::size_t start = i;
      while (i < text.size() && !is_blank(text[i]) && text[i] != '\n') ++i;
      const std::string_view token = text.substr(start, i - start);
      const auto code = code_of_name(token);
      if (!code) {
        error = where(line) + "unknown key name \"" + std::string(token) + "\"";
        return false;
      }
      out.push_back(*code);
    }
  }
  keys = std::move(out);
  return true;
}

}  // namespace platform
