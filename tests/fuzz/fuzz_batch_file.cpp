// Command lines and batch files over any text, on a temporary drive C:
// that holds a few files and no program, and what hostile disks hold: links
// inside the drive, one that goes round, links that lead out of it, host
// files named as devices and dot files. Beside the drive lies a tree that
// no command may change.
//   - The redirections of a line: the command left holds no "<", ">" or "|"
//     outside quotes, and the names hold no quote.
//   - Parameters and variables put in: a line without "%" comes out as it
//     went in, and no line grows past what its parameters and variables can
//     add. A line split into batch parameters loses only its delimiters.
//   - The text as a batch file: every line read is at most 255 characters,
//     each read moves on, and the reads end; every label found is found.
//   - The text run as a batch file, when nothing in it can make it run for
//     ever (a GOTO, a name of a batch file, %0 or a wildcard), and its first
//     line run as a command line: each ends, and nothing leaves the drive.
//     SET, FOR, CHOICE, COMMAND /C, EXIT, CTTY and the rest run with no
//     keyboard (their input at its end). Afterwards the environment holds
//     no more than its size, its block is what its strings make, and each
//     name is upper case and has no "=".
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/batch_file.h"
#include "platform/shell/command_interpreter.h"
#include "platform/shell/internal_commands.h"
#include "platform/console/console.h"
#include "platform/dos/dos_files.h"

namespace {

namespace fs = std::filesystem;

// The folder that holds the drive's folder and, beside it, the tree no
// command may reach; made once.
const fs::path& base_dir() {
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "fuzz-batch-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    const fs::path base(pattern);
    fs::create_directories(base / "C");
    fs::create_directories(base / "outside" / "keys");
    std::ofstream(base / "outside" / "secret") << "outside";
    std::ofstream(base / "outside" / "keys" / "id") << "key";
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(base_dir(), ec);
    });
    return base;
  }();
  return dir;
}

const fs::path& drive_dir() {
  static const fs::path dir = base_dir() / "C";
  return dir;
}

const fs::path& outside_dir() {
  static const fs::path dir = base_dir() / "outside";
  return dir;
}

// Every entry of a tree with its kind, mode, size and bytes (a link's target).
std::string tree_state(const fs::path& top) {
  std::string out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(top, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const fs::path& p = it->path();
    const auto st = fs::symlink_status(p, ec);
    out += p.string() + " " + std::to_string(static_cast<int>(st.type())) + " " +
           std::to_string(static_cast<int>(st.permissions())) + " ";
    if (fs::is_symlink(st)) {
      out += fs::read_symlink(p, ec).string();
    } else if (fs::is_regular_file(st)) {
      std::ifstream in(p, std::ios::binary);
      out += std::string(std::istreambuf_iterator<char>(in), {});
    }
    out += "\n";
  }
  return out;
}

const std::string& outside_state() {
  static const std::string state = tree_state(outside_dir());
  return state;
}

void fresh_drive() {
  const fs::path& dir = drive_dir();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    // Never through a link: its target may be the tree outside.
    if (!fs::is_symlink(e.symlink_status()))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(e.path(), ec);
  }
  fs::create_directories(dir / "DEMO" / "SUB");
  std::ofstream(dir / "A.TXT") << "text\r\n";
  std::ofstream(dir / "DEMO" / "B.DAT") << "data";
  std::ofstream(dir / "DEMO" / "SUB" / "C.TXT") << "c";
  // What a disk from elsewhere holds.
  fs::create_directory_symlink("DEMO", dir / "LINK", ec);
  fs::create_directory_symlink("..", dir / "DEMO" / "SUB" / "UP", ec);
  fs::create_directory_symlink("../outside", dir / "OUT", ec);
  fs::create_symlink(outside_dir() / "secret", dir / "SECRET.TXT", ec);
  for (const char* device : {"con.cfg", "nul.dat", "aux.h", "prn.txt", "LPT1.DOC"})
    std::ofstream(dir / "DEMO" / device) << device;
  fs::create_directories(dir / ".ssh", ec);
  std::ofstream(dir / ".ssh" / "id_rsa") << "private";
  std::ofstream(dir / ".profile") << "profile";
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Lines that could run the batch file again, or make a batch file to run.
bool may_loop(std::string_view text) {
  const std::string u = upper(text);
  for (const char* word : {"GOTO", "BAT", "%0", "Q", "*", "?"})
    if (u.find(word) != std::string::npos) return true;
  return false;
}

void check_redirection(std::string_view line) {
  const platform::Redirection r = platform::parse_redirection(line);
  bool quoted = false;
  for (char c : r.command) {
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == '<' || c == '>' || c == '|')) std::abort();
  }
  for (const std::string* name : {&r.input, &r.output})
    if (name->find_first_of("\"") != std::string::npos) std::abort();
  if (line.find_first_of("<>|") == std::string_view::npos &&
      (!r.input.empty() || !r.output.empty() || r.pipe || r.missing_name))
    std::abort();
}

void check_parameters(std::string_view line) {
  const std::vector<std::string> params = {"F", "one", "", "three"};
  platform::DosEnvironment env(200);
  if (!env.set("D", "C:") || !env.set("LONGER", "abcdef") || !env.set("E", "")) std::abort();
  for (const platform::DosEnvironment* e : {static_cast<platform::DosEnvironment*>(nullptr), &env}) {
    const std::string out = platform::expand_parameters(line, params, e);
    if (line.find('%') == std::string_view::npos && out != line) std::abort();
    // Each "%n" (two characters) gives at most five, each "%NAME%" (three
    // or more) less than twice its length here.
    if (out.size() > line.size() * 3) std::abort();
  }
  std::string kept;
  for (char c : line)
    if (!platform::is_parameter_delimiter(c)) kept += c;
  std::string joined;
  for (const std::string& w : platform::split_batch_parameters(line)) {
    if (w.empty()) std::abort();
    for (char c : w)
      if (platform::is_parameter_delimiter(c)) std::abort();
    joined += w;
  }
  if (joined != kept) std::abort();
}

void check_environment(const platform::DosEnvironment& env) {
  if (env.used() > env.size()) std::abort();
  const std::vector<std::uint8_t> block = env.block();
  if (block.size() != env.used() || block.empty() || block.back() != 0) std::abort();
  std::string made;
  for (const auto& [name, value] : env.entries()) {
    if (name.empty() || value.empty() || name.find('=') != std::string::npos) std::abort();
    for (char c : name)
      if (c >= 'a' && c <= 'z') std::abort();
    made += name + "=" + value + '\0';
  }
  made += '\0';
  if (std::string(block.begin(), block.end()) != made) std::abort();
}

void check_reading(const platform::DosFiles& dos) {
  platform::BatchFile batch{"C:\\Q.BAT", {}, 0, false, std::nullopt, nullptr};
  std::string line;
  std::vector<std::string> labels;
  for (int reads = 0;; ++reads) {
    const long before = batch.offset;
    const platform::BatchLine got = platform::read_batch_line(dos, batch, line);
    if (got == platform::BatchLine::end) break;
    if (got == platform::BatchLine::missing) std::abort();
    if (batch.offset <= before || reads > 5000) std::abort();
    if (line.size() > platform::command_line_max) std::abort();
    const auto start = line.find_first_not_of(" \t");
    if (got == platform::BatchLine::line && start != std::string::npos && line[start] == ':')
      labels.push_back(line.substr(start));
  }
  for (const std::string& label : labels) {
    platform::BatchFile b{"C:\\Q.BAT", {}, 0, false, std::nullopt, nullptr};
    // A label's word ends at a blank or at one of ",;=": one that ends at
    // once names nothing.
    const auto word = label.find_first_not_of(": \t");
    const bool names_one = word != std::string::npos && std::string_view(",;=").find(label[word]) ==
                                                            std::string_view::npos;
    if (names_one && !platform::find_label(dos, b, label)) std::abort();
  }
}

// Nothing outside the drive's folder changed, no dot file in it either,
// and the folder itself still there.
void check_drive_kept() {
  if (!fs::is_directory(drive_dir())) std::abort();
  if (tree_state(outside_dir()) != outside_state()) std::abort();
  std::ifstream key(drive_dir() / ".ssh" / "id_rsa");
  std::ifstream profile(drive_dir() / ".profile");
  if (std::string(std::istreambuf_iterator<char>(key), {}) != "private" ||
      std::string(std::istreambuf_iterator<char>(profile), {}) != "profile")
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view first = text.substr(0, text.find('\n'));
  check_redirection(first);
  check_parameters(first);

  outside_state();
  fresh_drive();
  {
    std::ofstream(drive_dir() / "Q.BAT", std::ios::binary) << text;
  }
  platform::DosFiles dos;
  dos.map_drive(2, drive_dir().string());
  dos.select_drive(2);
  check_reading(dos);

  platform::Console console;
  platform::CommandInterpreter shell(console, dos, nullptr, nullptr);
  if (!may_loop(text)) {
    platform::CommandOutput out(console);
    platform::CommandInput in(static_cast<platform::Keyboard*>(nullptr));
    shell.run_batch("C:\\Q.BAT", {"Q", "one", "two"}, out, in);
    check_drive_kept();
    check_environment(shell.environment());
  }
  if (first.size() <= platform::command_line_max && !may_loop(first)) {
    fresh_drive();
    shell.run(first);
    check_drive_kept();
    check_environment(shell.environment());
  }
  return 0;
}
