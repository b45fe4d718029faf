// Any bytes as a .COM program, run on the emulated PC for a bounded number
// of instructions, on a drive C: with a few files inside a folder that also
// holds a marker folder beside the drive. Every key read gets Enter; EXEC
// of a command line runs nothing. Each run ends (the instruction limit, or
// the program's own end or stop), the CPU emulator's failures end the
// program rather than the process, and the marker folder outside the drive
// is as it was: no DOS call reaches past the drive.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/console/console.h"
#include "platform/devices/devices.h"
#include "platform/dos/dos_files.h"
#include "platform/emulator/emulator.h"
#include "platform/machine/machine.h"

namespace {

namespace fs = std::filesystem;

const fs::path& root() {
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "fuzz-dos-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(root(), ec);
    });
    return fs::path(pattern);
  }();
  return dir;
}

class EndlessEnter : public platform::KeySource {
 public:
  std::optional<std::uint16_t> next_key(bool) override { return platform::key::enter; }
  bool key_waiting() override { return true; }
};

void fresh_drive() {
  std::error_code ec;
  const fs::path c = root() / "C";
  for (const auto& e : fs::directory_iterator(root(), ec)) {
    fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(e.path(), ec);
  }
  fs::create_directories(c / "DEMO");
  std::ofstream(c / "A.TXT") << "text\r\n";
  std::ofstream(c / "DEMO" / "B.DAT") << "data";
  fs::create_directories(root() / "OUTSIDE");
  std::ofstream(root() / "OUTSIDE" / "MARKER") << "marker";
  fs::create_directory_symlink(root() / "OUTSIDE", c / "OUT", ec);
}

bool outside_unchanged() {
  std::size_t entries = 0;
  for (const auto& e : fs::recursive_directory_iterator(root() / "OUTSIDE")) {
    (void)e;
    ++entries;
  }
  std::ifstream in(root() / "OUTSIDE" / "MARKER");
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  return entries == 1 && text == "marker";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFF00) return 0;
  fresh_drive();
  std::ofstream(root() / "C" / "FUZZ.COM", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  auto m = std::make_unique<platform::Machine>();
  m->keyboard.set_source(std::make_unique<EndlessEnter>());
  m->dos.map_drive(2, (root() / "C").string());
  m->dos.select_drive(2);
  platform::install_machine(std::move(m));
  platform::Machine& machine = platform::machine();
  platform::DosProgramServices services{machine.console,
                                        machine.keyboard,
                                        machine.dos,
                                        *machine.devices.speaker,
                                        [](std::string_view) { return 0; },
                                        [] { return std::string("PATH=C:\\\0\0", 10); },
                                        {},
                                        200000};
  (void)platform::run_dos_program(services, platform::DosProgramStart{"C:\\FUZZ.COM", " A.TXT", nullptr, nullptr});
  if (!outside_unchanged()) std::abort();
  return 0;
}
