#include "tests/support/headless_machine.h"

#include <cctype>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace testing_support {

namespace fs = std::filesystem;

HeadlessMachine::HeadlessMachine(std::initializer_list<char> drives, char current) {
  std::string pattern = (fs::temp_directory_path() / "winlib-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;

  auto m = std::make_unique<platform::Machine>();
  auto queue = std::make_unique<platform::KeyQueue>();
  keys_ = queue.get();
  m->keyboard.set_source(std::move(queue));
  for (char d : drives) {
    const int drive = std::toupper(static_cast<unsigned char>(d)) - 'A';
    fs::create_directories(dir(d));
    m->dos.map_drive(drive, dir(d).string());
  }
  m->dos.select_drive(std::toupper(static_cast<unsigned char>(current)) - 'A');
  platform::install_machine(std::move(m));
}

HeadlessMachine::~HeadlessMachine() {
  platform::install_machine(nullptr);
  std::error_code ec;
  fs::remove_all(root_, ec);
}

fs::path HeadlessMachine::dir(char drive) const {
  return root_ / std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(drive))));
}

void HeadlessMachine::write_file(char drive, const std::string& relative,
                                 const std::string& bytes) const {
  const fs::path p = dir(drive) / relative;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string HeadlessMachine::read_file(char drive, const std::string& relative) const {
  std::ifstream in(dir(drive) / relative, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace testing_support
