// The sample disk's DOS program is what its source assembles to.
#include <gtest/gtest.h>

#include "tests/support/dos_test_programs.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

TEST(SampleDisk, DosProgramIsWhatItsSourceAssemblesTo) {
  const std::string on_disk = testing_support::read_text(
      std::filesystem::path(WINLIB_SOURCE_DIR) / "examples/disk/SETUPINF.COM");
  ASSERT_FALSE(on_disk.empty());
  EXPECT_EQ(on_disk, testing_support::dos_test_program("SETUPINF.COM"))
      << "examples/disk/SETUPINF.COM is not examples/dos/setupinf.asm assembled: "
         "nasm -f bin -o examples/disk/SETUPINF.COM examples/dos/setupinf.asm";
}
