// COPY moves a file's bytes inside the kernel where both ends are plain
// files, and through the process where one end is a stream of its own (a
// write-protected medium, a disk with a limit on its room): either way every
// byte arrives, also past the size of one step, and a join appends in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/dos/dos_testing.h"
#include "platform/machine/machine.h"
#include "tests/support/headless_machine.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HeadlessMachine;

// Bytes that tell their place: a piece dropped, doubled or moved shows.
std::string pattern_of(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

void write_host(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string read_host(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Way {
  const char* name;
  void (*set_up)(platform::DosFiles&);
};

class CopyTransfer : public testing::TestWithParam<Way> {};

TEST_P(CopyTransfer, EveryByteArrivesInOrder) {
  HeadlessMachine m{{'A', 'C'}, 'A'};
  GetParam().set_up(platform::dos());
  // Sizes about the 8 MiB step and the 256 KiB piece of the process's way.
  const std::size_t sizes[] = {0, 1, 256 * 1024 + 1, 8 * 1024 * 1024 + 3};
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    const std::string name = "F" + std::to_string(i) + ".DAT";
    const std::string bytes = pattern_of(sizes[i], static_cast<unsigned>(i));
    write_host(m.dir('A') / name, bytes);
    ASSERT_EQ(platform::run_command("COPY A:\\" + name + " C:\\"), 0) << name;
    EXPECT_TRUE(read_host(m.dir('C') / name) == bytes) << name << " differs";
  }
  // A join: the second and third files after the first, in order.
  ASSERT_EQ(platform::run_command("COPY /B A:\\F1.DAT+A:\\F3.DAT+A:\\F2.DAT C:\\JOIN.DAT"), 0);
  EXPECT_TRUE(read_host(m.dir('C') / "JOIN.DAT") ==
              pattern_of(1, 1) + pattern_of(sizes[3], 3) + pattern_of(sizes[2], 2));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CopyTransfer,
    testing::Values(Way{"InTheKernel", [](platform::DosFiles&) {}},
                    Way{"ThroughTheProcessFromAWriteProtectedDisk",
                        [](platform::DosFiles& dos) { platform::dos_testing::set_read_only_medium(dos, 0, true); }},
                    Way{"ThroughTheProcessToADiskWithALimit",
                        [](platform::DosFiles& dos) { platform::dos_testing::set_write_room(dos, 2, 1u << 30); }}),
    [](const testing::TestParamInfo<Way>& p) { return std::string(p.param.name); });

}  // namespace
