// Folder listings: the short forms of long names are those the layer has
// always given (a fixture made by the earlier lookup), a folder is listed
// once and kept up to date, what this process creates is found at once, by
// its name and by its short form, and what others make once the folder
// shows the change.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_inside.h"
#include "platform/machine/machine.h"
#include "tests/support/dos_file_text.h"
#include "tests/support/headless_machine.h"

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
  return testing_support::read_dos(platform::dos(), path);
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
  // number, case twins, names with characters code page 437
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

// A listing is kept up to date two ways: by the kernel's reports of the
// folder's changes (local file systems), or by the folder's times with this
// run's own changes taken in (network file systems). Both rows run the same
// steps.
// A third row keeps keys and places instead of names (as of a large
// folder), here for folders of more than 100 entries. The rows with reports
// watch folders of any size.
struct Keeping {
  const char* name;
  bool reports;
  std::size_t compact_above;
};

class KeptListing : public testing::TestWithParam<Keeping> {
 protected:
  static void keep_as_asked() {
    auto& cache = platform::DosFilesInside::cache(platform::dos());
    cache.set_change_reports(GetParam().reports);
    cache.set_compact_above(GetParam().compact_above);
    cache.set_watch_above(0);
  }
};

TEST_P(KeptListing, WhatTheRunMakesIsFoundAtOnceAndWhatOthersMakeAfterTheChange) {
  HeadlessMachine m{{'C'}, 'C'};
  keep_as_asked();
  fs::create_directories(m.dir('C') / "big");
  for (int i = 0; i < 2000; ++i)
    write_host(m.dir('C') / "big" / ("Some Long Name " + std::to_string(i) + ".txt"), "");
  let_the_folder_settle();
  platform::DosFiles& dos = platform::dos();

  // A folder's first listing is kept by its times; the kernel's reports
  // keep it from its second reading on. The first search lists C:\ (to
  // find "big" for BIG) and the folder; a change from outside, and the
  // search after it reads the folder again.
  ASSERT_EQ(dos.find_files("C:\\BIG\\*.*", 0).error, 0);
  write_host(m.dir('C') / "big" / "Read Twice.txt", "");
  let_the_folder_settle();
  const std::uint64_t start = listings_made();
  ASSERT_EQ(dos.find_files("C:\\BIG\\*.*", 0).error, 0);
  EXPECT_TRUE(dos.exists("C:\\BIG\\READ TWICE.TXT"));
  const std::uint64_t before = listings_made();
  // Where only the times tell, a listing made earlier within a clock tick of
  // its folder's change is read again once, and so is one that the run's own
  // changes below leave within such a tick: the counts hold with reports.
  const bool reports = GetParam().reports;
  if (reports) {
    EXPECT_EQ(before, start + 1);
  }

  // Swap files, then a long name, each made and opened while the listing is
  // kept: the folder is not listed again.
  for (const char* name : {"C:\\BIG\\win.dat", "C:\\BIG\\menutemp.dat", "C:\\BIG\\screen.dat"}) {
    ASSERT_EQ(dos.create(name).error, 0) << name;
    std::FILE* f = dos.open(name, "r+b");
    ASSERT_NE(f, nullptr) << name;
    std::fclose(f);
  }
  ASSERT_EQ(dos.create("C:\\BIG\\A New Long Name.txt").error, 0);
  EXPECT_TRUE(dos.exists("C:\\BIG\\A NEW LONG NAME.TXT"));
  EXPECT_TRUE(dos.exists("C:\\BIG\\WIN.DAT"));
  EXPECT_TRUE(dos.exists("C:\\BIG\\ANEWLO~1.TXT"));
  EXPECT_EQ(read_dos_file("C:\\BIG\\ANEWLO~1.TXT"), "");
  EXPECT_EQ(dos.rename("C:\\BIG\\WIN.DAT", "C:\\BIG\\WIN.OLD").error, 0);
  EXPECT_TRUE(dos.exists("C:\\BIG\\win.old"));
  EXPECT_FALSE(dos.exists("C:\\BIG\\WIN.DAT"));
  EXPECT_EQ(dos.remove("C:\\BIG\\WIN.OLD").error, 0);
  EXPECT_FALSE(dos.exists("C:\\BIG\\WIN.OLD"));
  EXPECT_EQ(dos.remove("C:\\BIG\\ANEWLO~1.TXT").error, 0);
  EXPECT_FALSE(dos.exists("C:\\BIG\\A New Long Name.txt"));
  // Entries of the first listing, in another case; one of them removed.
  EXPECT_TRUE(dos.exists("C:\\BIG\\SOME LONG NAME 1999.TXT"));
  EXPECT_EQ(dos.remove("C:\\BIG\\SOME LONG NAME 3.TXT").error, 0);
  EXPECT_FALSE(dos.exists("C:\\BIG\\some long name 3.TXT"));
  EXPECT_FALSE(fs::exists(m.dir('C') / "big" / "Some Long Name 3.txt"));
  if (reports) {
    EXPECT_EQ(listings_made(), before) << "a listing was made again";
  }

  // The short forms of the kept listing are those of a fresh one.
  const std::vector<std::string> kept = dos_names(dos, "C:\\BIG\\*.*");
  platform::DosFiles fresh;
  fresh.map_drive(2, m.dir('C').string());
  fresh.select_drive(2);
  EXPECT_EQ(kept, dos_names(fresh, "C:\\BIG\\*.*"));

  // What another program makes, right after the run's own last change: at
  // once where the kernel reports it, else once the folder's clock tick has
  // passed (a change in the same tick leaves the times as they were).
  write_host(m.dir('C') / "big" / "Made Elsewhere.txt", "x");
  if (!GetParam().reports) let_the_folder_settle();
  EXPECT_TRUE(dos.exists("C:\\BIG\\MADE ELSEWHERE.TXT"));
  EXPECT_EQ(read_dos_file("C:\\BIG\\MADEEL~1.TXT"), "x");
  // And once the folder has settled, at once by its times too.
  let_the_folder_settle();
  EXPECT_TRUE(dos.exists("C:\\BIG\\MADEEL~1.TXT"));
  write_host(m.dir('C') / "big" / "Made Later.txt", "y");
  fs::remove(m.dir('C') / "big" / "Made Elsewhere.txt");
  EXPECT_EQ(read_dos_file("C:\\BIG\\MADELA~1.TXT"), "y");
  EXPECT_FALSE(dos.exists("C:\\BIG\\MADEEL~1.TXT"));
  EXPECT_FALSE(dos.exists("C:\\BIG\\made elsewhere.txt"));
}

// A COPY of many files into one folder lists it a few times, not once a file.
TEST_P(KeptListing, ACopyOfManyFilesListsItsTargetAFewTimes) {
  HeadlessMachine m{{'A', 'C'}, 'A'};
  keep_as_asked();
  fs::create_directories(m.dir('A') / "src");
  constexpr int count = 400;
  for (int i = 0; i < count; ++i) write_host(m.dir('A') / "src" / ("f" + std::to_string(i)), "z");
  fs::create_directories(m.dir('C') / "t");
  let_the_folder_settle();
  const std::uint64_t before = listings_made();
  ASSERT_EQ(platform::run_command("COPY A:\\SRC\\*.* C:\\T"), 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(m.dir('C') / "t"), fs::directory_iterator()),
            count);
  // A:\ (to find "src" for SRC), the source, C:\ and the target; the
  // target's first listing is kept by its times, so it is read once more
  // when the copy's first clock tick has passed, and watched from then on;
  // where only the times tell, again once for each clock tick the copy
  // takes, far fewer than one listing a file.
  const std::uint64_t made = listings_made() - before;
  if (GetParam().reports) {
    EXPECT_LE(made, 5u);
  } else {
    EXPECT_LE(made, 4u + count / 10);
  }
  EXPECT_TRUE(platform::dos().exists("C:\\T\\F399"));
}

INSTANTIATE_TEST_SUITE_P(Ways, KeptListing,
                         testing::Values(Keeping{"ByReports", true, 8192},
                                         Keeping{"ByTimes", false, 8192},
                                         Keeping{"KeysAndPlacesByReports", true, 100}),
                         [](const testing::TestParamInfo<Keeping>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
