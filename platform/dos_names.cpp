#include "platform/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <set>

namespace platform::dos_names {

namespace {

char upper_char(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_name_char(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  constexpr std::string_view punctuation = "!#$%&'()-@^_`{}~";
  return punctuation.find(c) != std::string_view::npos;
}

// One part of a short form: name characters upper-cased, blanks and dots
// dropped, UTF-8 continuation bytes dropped (one "_" per non-ASCII
// character), anything else "_".
std::string clean_part(std::string_view part) {
  std::string out;
  for (char c : part) {
    const auto u = static_cast<unsigned char>(c);
    if (c == ' ' || c == '.') continue;
    if (u >= 0x80 && u < 0xC0) continue;
    out += is_name_char(c) ? upper_char(c) : '_';
  }
  return out;
}

std::string make_short_form(std::string_view host, std::set<std::string>& taken) {
  std::string_view s = host;
  while (!s.empty() && s.front() == '.') s.remove_prefix(1);
  const auto dot = s.rfind('.');
  std::string base = clean_part(dot == std::string_view::npos ? s : s.substr(0, dot));
  std::string ext = dot == std::string_view::npos ? std::string() : clean_part(s.substr(dot + 1));
  if (ext.size() > 3) ext.resize(3);
  if (base.empty()) base = "_";
  std::string candidate;
  for (int n = 1; n <= 999999; ++n) {
    const std::string tail = "~" + std::to_string(n);
    candidate = base.substr(0, 8 - tail.size()) + tail;
    if (!ext.empty()) candidate += "." + ext;
    if (taken.insert(candidate).second) return candidate;
  }
  return candidate;  // a million colliding names: the last one is shared
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

}  // namespace

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper_char(c);
  return out;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper_char(a[i]) != upper_char(b[i])) return false;
  return true;
}

bool is_valid_short_name(std::string_view name) {
  const auto dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  return std::all_of(base.begin(), base.end(), is_name_char) &&
         std::all_of(ext.begin(), ext.end(), is_name_char);
}

bool has_wildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

std::string join_host(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::vector<Entry> list_directory(const std::string& host_dir) {
  std::vector<Entry> entries;
  std::unique_ptr<DIR, DirCloser> dir(opendir(host_dir.c_str()));
  if (!dir) return entries;
  while (const dirent* e = readdir(dir.get())) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back({std::string(name), {}});
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.host < b.host; });

  // Every valid 8.3 name is reserved first, so that no short form can take
  // the name of a real entry.
  std::set<std::string> taken;
  std::vector<bool> needs_short(entries.size(), true);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!is_valid_short_name(entries[i].host)) continue;
    std::string dos = upper(entries[i].host);
    if (taken.insert(dos).second) {
      entries[i].dos = std::move(dos);
      needs_short[i] = false;
    }
  }
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (needs_short[i]) entries[i].dos = make_short_form(entries[i].host, taken);
  return entries;
}

std::optional<std::string> find_host_name(const std::string& host_dir, std::string_view dos_name) {
  if (dos_name.empty()) return std::nullopt;
  struct stat st {};
  const std::string exact(dos_name);
  if (lstat(join_host(host_dir, exact).c_str(), &st) == 0) return exact;
  const std::vector<Entry> entries = list_directory(host_dir);
  for (const Entry& e : entries)
    if (iequals(e.host, dos_name)) return e.host;
  const std::string wanted = upper(dos_name);
  for (const Entry& e : entries)
    if (e.dos == wanted) return e.host;
  return std::nullopt;
}

Resolved resolve(const std::string& host_root, const std::vector<std::string>& components) {
  Resolved r;
  r.host = host_root.empty() ? std::string("/") : host_root;
  for (const std::string& c : components) {
    std::string name = c;
    if (r.found) {
      if (auto h = find_host_name(r.host, c)) {
        name = std::move(*h);
      } else {
        r.found = false;
      }
    }
    r.host = join_host(r.host, name);
    r.names.push_back(std::move(name));
  }
  return r;
}

std::string dos_name_of(const std::string& host_dir, const std::string& host_name) {
  for (const Entry& e : list_directory(host_dir))
    if (e.host == host_name) return e.dos;
  return upper(host_name);
}

Padded pad_name(std::string_view name) {
  Padded out;
  out.fill(' ');
  if (name == "." || name == "..") {
    std::copy(name.begin(), name.end(), out.begin());
    return out;
  }
  // Fills positions [first, first + width) from part; "*" fills the rest of
  // the part with "?", characters past the width are ignored.
  auto fill = [&out](std::string_view part, std::size_t first, std::size_t width) {
    for (std::size_t i = 0; i < part.size() && i < width; ++i) {
      if (part[i] == '*') {
        std::fill(out.begin() + static_cast<long>(first + i),
                  out.begin() + static_cast<long>(first + width), '?');
        return;
      }
      out[first + i] = upper_char(part[i]);
    }
  };
  const auto dot = name.find('.');
  fill(name.substr(0, dot), 0, 8);
  if (dot != std::string_view::npos) {
    std::string_view ext = name.substr(dot + 1);
    ext = ext.substr(0, ext.find('.'));
    fill(ext, 8, 3);
  }
  return out;
}

bool padded_match(const Padded& pattern, const Padded& name) {
  for (std::size_t i = 0; i < pattern.size(); ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

}  // namespace platform::dos_names
