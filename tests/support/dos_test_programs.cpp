#include "tests/support/dos_test_programs.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {

std::string dos_test_program(const std::string& name) {
  std::ifstream in(std::string(WINLIB_BUILD_DIR) + "/tests/dos_programs/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("DOS test program missing: " + name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put_dos_programs(const HeadlessMachine& m, char drive, std::initializer_list<const char*> names) {
  for (const char* name : names) m.write_file(drive, name, dos_test_program(name));
}

}  // namespace testing_support
