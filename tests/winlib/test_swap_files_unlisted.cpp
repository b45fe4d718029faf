// The library's swap files on a drive whose folder holds many files: they
// are made and removed by their own names, without listing the folder.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/dos_inside.h"
#include "platform/machine/machine.h"
#include "tests/support/headless_machine.h"
#include "winlib/library_state.h"
#include "winlib/window_manager.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HeadlessMachine;

std::uint64_t listings_made() {
  return platform::DosFilesInside::cache(platform::dos()).listings_made();
}

void write_host(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// The library's own files go by their own names: a start-up in a folder of
// many files does not list it.
TEST(DosFolderListing, SwapFilesAreMadeWithoutListingTheFolder) {
  HeadlessMachine m{{'A', 'C'}, 'A'};
  for (int i = 0; i < 500; ++i)
    write_host(m.dir('C') / ("Some Long Name " + std::to_string(i) + ".txt"), "");
  write_host(m.dir('C') / "Win.Dat", "the user's");
  winlib::library() = winlib::LibraryState{};
  const std::uint64_t before = listings_made();
  std::array<char, 4> drive{'c', '\0', '\0', '\0'};
  ASSERT_EQ(winlib::init_window(6, 2, 2, drive.data(), 1), 0);
  EXPECT_EQ(fs::file_size(m.dir('C') / "win.dat"), 7u * 4056u);
  ASSERT_EQ(winlib::open_window(1, 10, 5, 30, 10, 1, 0, 15, 1, 1, 0, 0, 0, 0), 0);
  EXPECT_EQ(winlib::close_window(1), 0);
  winlib::end_window();
  EXPECT_EQ(listings_made(), before);
  EXPECT_FALSE(fs::exists(m.dir('C') / "win.dat"));
  EXPECT_EQ(m.read_file('C', "Win.Dat"), "the user's")
      << "a file of another spelling is left alone";
}

}  // namespace
