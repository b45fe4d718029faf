// DOS path translation, 8.3 matching and the file services over any input,
// on a temporary drive C: that holds folders, long names, links that stay
// inside and links that lead out, with a drive D: mapped inside it. The
// input is a list of lines, each an operation (its first byte) and one or
// two DOS paths ("|" between them).
//   - Every host path the layer gives lies beneath C:'s or D:'s root once
//     links are resolved, and the folder outside the drives is byte for byte
//     as it was; nothing appears beside the drives.
//   - Every name a directory search gives is "." or "..", or a valid 8.3
//     name that the search pattern matches or, for a name without
//     wildcards, that opens what the name opens; the names of one search
//     differ.
//   - A valid 8.3 name matches itself as a pattern, and the DOS names that a
//     folder's host names get are distinct.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_names.h"
#include "platform/machine/machine.h"
#include "platform/machine/device_links.h"
#include "tests/support/tree_snapshot.h"

namespace {

namespace fs = std::filesystem;
namespace names = platform::dos_names;

void check(bool holds) {
  if (!holds) std::abort();
}

struct World {
  fs::path top;      // holds C, outside
  fs::path c;        // drive C:
  fs::path d;        // drive D:, inside C:
  fs::path outside;  // mapped by no drive
  std::vector<std::string> outside_before;
};

void write(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

const World& world() {
  static const World w = [] {
    World w;
    // In memory where the machine has it: each input makes and removes a
    // few dozen files, which a disk's inode allocation makes slow.
    std::error_code ec;
    const fs::path base = access("/dev/shm", W_OK) == 0 && fs::is_directory("/dev/shm", ec)
                              ? fs::path("/dev/shm")
                              : fs::temp_directory_path();
    std::string pattern = (base / "fuzz-dos-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    w.top = fs::canonical(pattern);
    w.c = w.top / "C";
    w.d = w.c / "nested";
    w.outside = w.top / "outside";
    fs::create_directories(w.outside / "sub");
    write(w.outside / "secret.txt", "secret");
    write(w.outside / "sub" / "s.txt", "s");
    w.outside_before = testing_support::tree_snapshot(w.outside);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(world().top, ec);
    });
    return w;
  }();
  return w;
}

// C: as each input finds it.
void fresh_drives() {
  const World& w = world();
  std::error_code ec;
  if (fs::exists(w.c)) {
    for (const auto& e : fs::recursive_directory_iterator(w.c, ec))
      if (!e.is_symlink())
        fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(w.c, ec);
  }
  fs::create_directories(w.c / "Inside" / "Deep");
  fs::create_directories(w.d / "Folder");
  write(w.c / "Inside" / "in.txt", "inside");
  write(w.c / "Inside" / "Deep" / "d.txt", "deep");
  write(w.c / "Long File Name.text", "long");
  write(w.c / "readme.TXT", "readme");
  write(w.c / "README.txt", "twin");
  write(w.c / "ro.txt", "ro");
  fs::permissions(w.c / "ro.txt", fs::perms::owner_read);
  write(w.d / "n.txt", "nested");
  fs::create_directory_symlink("Inside", w.c / "in");
  fs::create_directory_symlink(w.c / "Inside", w.c / "inabs");
  fs::create_directory_symlink("..", w.c / "Inside" / "up");
  fs::create_directory_symlink("../..", w.c / "Inside" / "out");
  fs::create_directory_symlink(w.outside, w.c / "esc");
  fs::create_directory_symlink("../outside", w.c / "escrel");
  fs::create_symlink(w.outside / "secret.txt", w.c / "escfile");
  fs::create_symlink(w.outside / "new.txt", w.c / "dangle");
  fs::create_symlink("loop2", w.c / "loop1");
  fs::create_symlink("loop1", w.c / "loop2");
  fs::create_directory_symlink("..", w.d / "toc");
  fs::create_symlink("../Inside/in.txt", w.d / "cfile");
}

bool beneath(const fs::path& host, const fs::path& root) {
  // A path of names that are not there may hold one the host cannot (longer
  // than a name may be), which no resolving takes: the part that resolves,
  // then the names after it, none of them "..".
  std::error_code ec;
  fs::path known = host;
  std::vector<fs::path> after;
  fs::path real = fs::weakly_canonical(known, ec);
  while (ec == std::errc::filename_too_long && known.has_relative_path()) {
    after.push_back(known.filename());
    known = known.parent_path();
    real = fs::weakly_canonical(known, ec);
  }
  if (ec) return false;
  for (auto name = after.rbegin(); name != after.rend(); ++name) {
    if (*name == "..") return false;
    real /= *name;
  }
  const std::string r = root.string();
  const std::string h = real.string();
  return h == r || (h.size() > r.size() && h.compare(0, r.size(), r) == 0 && h[r.size()] == '/');
}

void check_host_path(const platform::Result<std::string>& host) {
  if (!host) return;
  const World& w = world();
  check(beneath(*host, w.c));  // D: lies inside C:, so this holds for both
}

void check_search(std::string_view pattern, std::uint8_t mask) {
  const auto found = platform::dos().find_files(pattern, mask);
  if (!found) {
    check(found->empty());
    return;
  }
  const auto sep = pattern.find_last_of("\\/:");
  const std::string_view name_pattern =
      sep == std::string_view::npos ? pattern : pattern.substr(sep + 1);
  const names::Padded wanted = names::pad_name(name_pattern);
  std::set<std::string> seen;
  for (const auto& f : found.value) {
    check(seen.insert(f.name).second);
    if (f.name == "." || f.name == "..") continue;
    check(names::is_valid_short_name(f.name));
    check(names::upper(f.name) == f.name);
    if (names::padded_match(wanted, names::pad_name(f.name))) continue;
    // A name without wildcards finds the entry opening it opens, a long
    // host name as written included, and gives that entry's DOS name.
    check(!names::has_wildcard(name_pattern));
    const auto by_pattern = platform::dos().host_path(pattern);
    const auto by_name =
        platform::dos().host_path(std::string(pattern.substr(0, sep + 1)) + f.name);
    check(by_pattern && by_name && *by_pattern == *by_name);
  }
}

void write_through(std::string_view path, const char* mode) {
  std::FILE* f = platform::dos().open(path, mode);
  if (f == nullptr) return;
  std::fwrite("fuzz", 1, 4, f);
  char buffer[16];
  std::fseek(f, 0, SEEK_SET);
  std::fread(buffer, 1, sizeof buffer, f);
  std::fclose(f);
}

void run_line(std::string_view line) {
  if (line.empty()) return;
  platform::DosFiles& dos = platform::dos();
  const auto op = static_cast<unsigned char>(line[0]);
  line.remove_prefix(1);
  const auto bar = line.find('|');
  const std::string first(line.substr(0, bar));
  const std::string second(bar == std::string_view::npos ? "" : line.substr(bar + 1));
  switch (op % 20) {
    case 0: write_through(first, "rb"); break;
    case 1: write_through(first, "wb"); break;
    case 2: write_through(first, "r+b"); break;
    case 3: write_through(first, "ab"); break;
    case 4: (void)dos.create(first); break;
    case 5: (void)dos.create(first, platform::DosFiles::CreateAs::own_file); break;
    case 6: (void)dos.remove(first); break;
    case 7: (void)dos.rename(first, second); break;
    case 8: (void)dos.make_directory(first); break;
    case 9: (void)dos.remove_directory(first); break;
    case 10: (void)dos.change_directory(first); break;
    case 11: check_host_path(dos.host_path(first)); break;
    case 12: check_search(first, static_cast<std::uint8_t>(op / 20)); break;
    case 13: {
      const auto full = dos.full_path(first);
      if (full) check(full->size() >= 3 && (*full)[1] == ':' && (*full)[2] == '\\');
      break;
    }
    case 14: {
      const auto length = dos.file_length(first);
      if (length) check(*length >= 0);
      break;
    }
    case 15: dos.exists(first); dos.is_directory(first); break;
    case 16: dos.select_drive(op / 20 % 5); break;
    case 17: {
      const auto cwd = dos.current_directory(0);
      check(cwd && cwd->size() >= 3 && (*cwd)[1] == ':' && (*cwd)[2] == '\\');
      check_host_path(dos.host_path("."));
      break;
    }
    case 18: {
      // 8.3 rules: a valid name matches itself, in any case.
      if (names::is_valid_short_name(first))
        check(names::padded_match(names::pad_name(first), names::pad_name(names::upper(first))));
      break;
    }
    default: {
      // The DOS names of a folder made of the line's words are distinct.
      std::vector<std::string> hosts;
      std::string_view rest = line;
      while (!rest.empty()) {
        const auto space = rest.find(' ');
        if (space != 0) hosts.emplace_back(rest.substr(0, space));
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
      }
      std::sort(hosts.begin(), hosts.end());
      hosts.erase(std::unique(hosts.begin(), hosts.end()), hosts.end());
      const std::vector<std::string> dos_forms = names::dos_names_of(hosts);
      check(dos_forms.size() == hosts.size());
      check(std::set<std::string>(dos_forms.begin(), dos_forms.end()).size() == dos_forms.size());
      break;
    }
  }
  check_host_path(dos.host_path(first));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const World& w = world();
  fresh_drives();
  // A machine of each input's own: nothing the layer keeps (folder listings,
  // current directories) carries over to the next input.
  platform::install_machine(std::make_unique<platform::Machine>());
  platform::DosFiles& dos = platform::dos();
  // CON reads are at their end at once: with no key to read, the machine
  // would end the run (as a used-up key script does).
  platform::DeviceLinks links =
      platform::machine_device_links(platform::console(), platform::keyboard());
  links.console_read = [] { return -1; };
  dos.set_devices(std::move(links));
  dos.map_drive(2, w.c.string());
  dos.map_drive(3, w.d.string());
  dos.select_drive(2);

  std::string_view input(reinterpret_cast<const char*>(data), size);
  int lines = 0;
  while (!input.empty() && lines++ < 64) {
    const auto nl = input.find('\n');
    run_line(input.substr(0, nl));
    input = nl == std::string_view::npos ? std::string_view() : input.substr(nl + 1);
  }

  check(testing_support::tree_snapshot(w.outside) == w.outside_before);
  for (const auto& e : fs::directory_iterator(w.top)) {
    const std::string name = e.path().filename().string();
    check(name == "C" || name == "outside");
  }
  platform::install_machine(nullptr);
  return 0;
}
