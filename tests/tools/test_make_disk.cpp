// The disk builder on the sample disk: the distribution folder, the FAT
// image and its files as mtools lists them, and an unattended installation
// from the files copied out of the image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using testing_support::build_program;
using testing_support::run_program;

const fs::path source_dir = WINLIB_SOURCE_DIR;

// The keys of the unattended run that the README shows.
std::string readme_key_script() {
  const std::string readme = testing_support::read_text(source_dir / "README.md");
  std::smatch m;
  const std::regex line(R"(printf '([^']*)\\n' > /tmp/keys)");
  return std::regex_search(readme, m, line) ? m[1].str() + "\n" : std::string();
}

std::map<std::string, std::string> mtools_env() { return {{"MTOOLS_SKIP_CHECK", "1"}}; }

class MakeDisk : public ::testing::Test {
 protected:
  testing_support::TempTree tree{"make-disk"};
  fs::path out = tree / "out";

  testing_support::ProgramRun make(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"--programs", build_program("install").parent_path().string(),
                                     "--docs", (source_dir / "examples/docs").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back((source_dir / "examples/disk").string());
    args.push_back(out.string());
    return run_program(build_program("make-disk"), args, tree.root(), {}, "", 60);
  }
};

TEST_F(MakeDisk, SampleDiskImageHoldsTheFilesAndInstallsUnattended) {
  const auto made = make();
  ASSERT_EQ(made.status, 0) << made.output;
  EXPECT_NE(made.output.find("install needs: "), std::string::npos) << made.output;
  const fs::path image = out / "disk.img";
  ASSERT_TRUE(fs::exists(image));

  const auto listing = run_program("/usr/bin/mdir", {"-/", "-b", "-i", image.string(), "::/"},
                                   tree.root(), mtools_env());
  ASSERT_EQ(listing.status, 0) << listing.output;
  // Pictures became screen files; the programs sit where they run.
  for (const char* file : {"::/install", "::/install.sys", "::/install.scr", "::/README.TXT",
                           "::/PROG/", "::/DOCS/docmenu", "::/DOCS/tindera.exe",
                           "::/DOCS/tindera.scr", "::/DOCS/MANUAL.TXT"}) {
    EXPECT_NE(listing.output.find(file), std::string::npos) << file << "\n" << listing.output;
  }
  EXPECT_EQ(listing.output.find(".scr.txt"), std::string::npos) << listing.output;
  EXPECT_EQ(fs::file_size(out / "disk" / "install.scr"), 2000u);

  // The image's files, copied out as a user without a mount would.
  const fs::path a = tree / "A";
  const fs::path c = tree / "C";
  fs::create_directories(a);
  fs::create_directories(c);
  const auto copied = run_program("/usr/bin/mcopy", {"-s", "-n", "-i", image.string(), "::/*",
                                                     a.string() + "/"},
                                  tree.root(), mtools_env());
  ASSERT_EQ(copied.status, 0) << copied.output;
  fs::permissions(a / "install", fs::perms::owner_exec, fs::perm_options::add);

  const std::string keys = readme_key_script();
  ASSERT_FALSE(keys.empty()) << "README shows no unattended run";
  std::ofstream(tree / "keys") << keys;
  const auto run = run_program(a / "install", {}, a,
                               {{"WINLIB_SCREEN", "headless"},
                                {"WINLIB_KEYS", (tree / "keys").string()},
                                {"WINLIB_SCREEN_DUMP", (tree / "screen.txt").string()},
                                {"WINLIB_DRIVES", "A=" + a.string() + ",C=" + c.string()}});
  const std::string screen = testing_support::read_text(tree / "screen.txt");
  EXPECT_EQ(run.status, 0) << run.output << screen;
  // The README's run installs the sample's second package into C:\DEMO.
  EXPECT_NE(screen.find("Installation is complete."), std::string::npos) << screen;
  EXPECT_TRUE(fs::exists(c / "DEMO" / "DEMO.EXE"));
  EXPECT_FALSE(testing_support::swap_file_below(tree.root()));
}

TEST_F(MakeDisk, DocsFolderOfTheSourceGetsTheMenuAndTheReader) {
  const fs::path source = tree / "source";
  fs::copy(source_dir / "examples/disk", source, fs::copy_options::recursive);
  fs::create_directories(source / "DOCS");
  fs::copy(source_dir / "examples/docs/MANUAL.TXT", source / "DOCS");
  fs::copy(source_dir / "examples/docs/tindera.scr.txt", source / "DOCS");
  const auto made = run_program(
      build_program("make-disk"),
      {"--programs", build_program("install").parent_path().string(), source.string(), out.string()},
      tree.root(), {}, "", 60);
  ASSERT_EQ(made.status, 0) << made.output;
  for (const char* file : {"DOCS/docmenu", "DOCS/tindera.exe", "DOCS/tindera.scr", "DOCS/MANUAL.TXT"}) {
    EXPECT_TRUE(fs::exists(out / "disk" / file)) << file;
  }
  EXPECT_FALSE(fs::exists(out / "disk" / "DOCS" / "tindera.scr.txt"));
}

TEST_F(MakeDisk, ScriptWithErrorsStopsTheBuildBeforeTheImage) {
  // The sample disk without the file its information header names.
  const fs::path broken = tree / "broken";
  fs::copy(source_dir / "examples/disk", broken, fs::copy_options::recursive);
  fs::remove(broken / "README.TXT");
  const auto made = run_program(
      build_program("make-disk"),
      {"--programs", build_program("install").parent_path().string(), broken.string(), out.string()},
      tree.root(), {}, "", 60);
  EXPECT_EQ(made.status, 1) << made.output;
  EXPECT_NE(made.output.find("error: information file README.TXT is not on the disk"),
            std::string::npos)
      << made.output;
  EXPECT_FALSE(fs::exists(out / "disk.img"));
}

}  // namespace
