// Folder listings: the short forms of long names are those the layer has
// always given (a fixture made by the earlier lookup), a folder is listed
// once and reused while it is unchanged, and what this process creates is
// found at once, by its name and by its short form.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_inside.h"
#include "platform/machine/machine.h"
#include "tests/support/headless_machine.h"
#include "winlib/library_state.h"
#include "winlib/window_manager.h"

namespace {

namespace fs = std::filesystem;
namespace attr = platform::attr;
using testing_support::HeadlessMachine;

constexpr std::uint8_t every_entry = attr::hidden | attr::system | attr::directory;

std::uint64_t listings_made() {
  return platform::DosFilesInside::cache(platform::dos()).listings_made();
}

std::vector<std::string> dos_names(const platform::DosFiles& dos, const char* pattern) {
  std::vector<std::string> names;
  for (const auto& f : dos.find_files(pattern, every_entry).value)
    if (f.name != "." && f.name != "..") names.push_back(f.name);
  return names;
}

std::string read_dos_file(const std::string& path) {
  std::FILE* f = platform::dos().open(path, "rb");
  if (f == nullptr) return "(cannot open)";
  std::string text;
  char buffer[256];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}

void write_host(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// A listing is only reused once the folder's last change is older than one
// tick of the clock that stamps it; the folders made here wait that long.
void let_the_folder_settle() { std::this_thread::sleep_for(std::chrono::milliseconds(80)); }

TEST(DosFolderListing, ShortFormsAreThoseOfTheEarlierLookup) {
  // Each line: host name|DOS name, in host order, as the quadratic lookup
  // numbered them: groups past ~9 and ~99, real 8.3 names that take a
  // number, case twins, hidden names, names with characters code page 437
  // lacks, odd characters.
  std::ifstream fixture(std::string(WINLIB_SOURCE_DIR) +
                        "/tests/fixtures/long_names_short_forms.txt");
  std::vector<std::pair<std::string, std::string>> rows;
  for (std::string line; std::getline(fixture, line);) {
    const auto bar = line.find('|');
    ASSERT_NE(bar, std::string::npos) << line;
    rows.emplace_back(line.substr(0, bar), line.substr(bar + 1));
  }
  ASSERT_GT(rows.size(), 150u);
  HeadlessMachine m{{'C'}, 'C'};
  fs::create_directories(m.dir('C') / "dir");
  for (const auto& [host, dos] : rows) write_host(m.dir('C') / "dir" / host, host);

  std::vector<std::string> expected;
  for (const auto& row : rows) expected.push_back(row.second);
  EXPECT_EQ(dos_names(platform::dos(), "C:\\DIR\\*.*"), expected);
  for (const auto& [host, dos] : rows)
    EXPECT_EQ(read_dos_file("C:\\DIR\\" + dos), host) << dos;
}

TEST(DosFolderListing, ManyNamesOfOneGroupGetDistinctShortFormsThatOpen) {
  HeadlessMachine m{{'C'}, 'C'};
  fs::create_directories(m.dir('C') / "many");
  constexpr int count = 1200;  // past ~9, ~99 and ~999
  for (int i = 0; i < count; ++i)
    write_host(m.dir('C') / "many" / ("Same Prefix " + std::to_string(i) + ".txt"),
               std::to_string(i));
  const std::vector<std::string> names = dos_names(platform::dos(), "C:\\MANY\\*.*");
  ASSERT_EQ(names.size(), std::size_t{count});
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  EXPECT_EQ(names.front(), "SAMEPR~1.TXT");  // "Same Prefix 0.txt" sorts first
  EXPECT_EQ(read_dos_file("C:\\MANY\\SAMEPR~1.TXT"), "0");
  EXPECT_EQ(read_dos_file("C:\\MANY\\SAM~1000.TXT").empty(), false);
  for (const std::string& name : names) {
    EXPECT_TRUE(platform::dos().exists("C:\\MANY\\" + name)) << name;
  }
}

TEST(DosFolderListing, AFolderIsListedOnceAndWhatIsCreatedIsFoundAtOnce) {
  HeadlessMachine m{{'C'}, 'C'};
  fs::create_directories(m.dir('C') / "big");
  for (int i = 0; i < 2000; ++i)
    write_host(m.dir('C') / "big" / ("Some Long Name " + std::to_string(i) + ".txt"), "");
  let_the_folder_settle();
  platform::DosFiles& dos = platform::dos();

  // The first search lists C:\ (to find "big" for BIG) and the folder.
  const std::uint64_t start = listings_made();
  ASSERT_EQ(dos.find_files("C:\\BIG\\*.*", 0).error, 0);
  const std::uint64_t before = listings_made();
  EXPECT_EQ(before, start + 2);

  // Swap files, then a long name, each made and opened while the listing is
  // reused: the folder is not listed again.
  for (const char* name : {"C:\\BIG\\win.dat", "C:\\BIG\\menutemp.dat", "C:\\BIG\\screen.dat"}) {
    ASSERT_EQ(dos.create(name), 0) << name;
    std::FILE* f = dos.open(name, "r+b");
    ASSERT_NE(f, nullptr) << name;
    std::fclose(f);
  }
  ASSERT_EQ(dos.create("C:\\BIG\\A New Long Name.txt"), 0);
  EXPECT_TRUE(dos.exists("C:\\BIG\\A NEW LONG NAME.TXT"));
  EXPECT_TRUE(dos.exists("C:\\BIG\\WIN.DAT"));
  EXPECT_TRUE(dos.exists("C:\\BIG\\ANEWLO~1.TXT"));
  EXPECT_EQ(dos.rename("C:\\BIG\\WIN.DAT", "C:\\BIG\\WIN.OLD"), 0);
  EXPECT_TRUE(dos.exists("C:\\BIG\\win.old"));
  EXPECT_FALSE(dos.exists("C:\\BIG\\WIN.DAT"));
  EXPECT_EQ(dos.remove("C:\\BIG\\WIN.OLD"), 0);
  EXPECT_FALSE(dos.exists("C:\\BIG\\WIN.OLD"));
  EXPECT_EQ(listings_made(), before) << "a listing was made again";

  // The short forms from the reused listing are those of a fresh one.
  const std::vector<std::string> reused = dos_names(dos, "C:\\BIG\\*.*");
  platform::DosFiles fresh;
  fresh.map_drive(2, m.dir('C').string());
  fresh.select_drive(2);
  EXPECT_EQ(reused, dos_names(fresh, "C:\\BIG\\*.*"));

  // What another program makes changes the folder: it is listed again.
  write_host(m.dir('C') / "big" / "Made Elsewhere.txt", "x");
  EXPECT_TRUE(dos.exists("C:\\BIG\\MADE ELSEWHERE.TXT"));
  EXPECT_TRUE(dos.exists("C:\\BIG\\MADEEL~1.TXT"));
  EXPECT_GT(listings_made(), before);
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
