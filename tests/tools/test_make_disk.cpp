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
// The answer file of the README's unattended run.
std::string readme_answers() {
  const std::string readme = testing_support::read_text(source_dir / "README.md");
  std::smatch m;
  const std::regex here(R"(cat > /tmp/answers <<'EOF'\n([^]*?)\nEOF\n)");
  return std::regex_search(readme, m, here) ? m[1].str() + "\n" : std::string();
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
  // The shared libraries of each program, and the oldest C library it runs on.
  const std::regex needs(R"(install needs: .*libc\.so\.6 .*\(glibc 2\.[0-9]+ or later\))");
  EXPECT_TRUE(std::regex_search(made.output, needs)) << made.output;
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

  const std::string answers = readme_answers();
  ASSERT_FALSE(answers.empty()) << "README shows no unattended run";
  std::ofstream(tree / "answers") << answers;
  const auto run = run_program(a / "install", {}, a,
                               {{"WINLIB_SCREEN", "headless"},
                                {"WINLIB_ANSWERS", (tree / "answers").string()},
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
  // In any case: DOS names have none.
  for (const std::string folder : {"DOCS", "Docs"}) {
    const fs::path source = tree / "source";
    fs::remove_all(source);
    fs::copy(source_dir / "examples/disk", source, fs::copy_options::recursive);
    fs::create_directories(source / folder);
    fs::copy(source_dir / "examples/docs/MANUAL.TXT", source / folder);
    fs::copy(source_dir / "examples/docs/tindera.scr.txt", source / folder);
    const auto made = run_program(build_program("make-disk"),
                                  {"--programs", build_program("install").parent_path().string(),
                                   source.string(), out.string()},
                                  tree.root(), {}, "", 60);
    ASSERT_EQ(made.status, 0) << folder << ": " << made.output;
    for (const char* file : {"docmenu", "tindera.exe", "tindera.scr", "MANUAL.TXT"}) {
      EXPECT_TRUE(fs::exists(out / "disk" / folder / file)) << folder << "/" << file;
    }
    EXPECT_FALSE(fs::exists(out / "disk" / folder / "tindera.scr.txt")) << folder;
  }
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

// A copy of the sample disk's sources at dir.
void copy_sample(const fs::path& dir) {
  fs::create_directories(dir.parent_path());
  fs::copy(source_dir / "examples/disk", dir, fs::copy_options::recursive);
}

testing_support::ProgramRun run_make_disk(const std::vector<std::string>& args,
                                          const fs::path& dir) {
  return run_program(build_program("make-disk"), args, dir, {}, "", 60);
}

// An OUT whose disk folder would be, hold or lie in a folder make-disk reads
// from is refused before anything is removed or copied.
TEST_F(MakeDisk, OutOverlappingWhatItReadsIsRefusedAndNothingIsLost) {
  const std::string programs = build_program("install").parent_path().string();
  struct Row {
    const char* name;
    std::vector<std::string> args;  // relative to the tree
    const char* kept;               // a file that must still be there
    const char* not_made;           // a path that must not appear
  };
  const Row rows[] = {
      {"OUT/disk is the source", {"--programs", programs, "work/disk", "work"},
       "work/disk/install.sys", "work/disk.img"},
      {"OUT inside the source", {"--programs", programs, "work/disk", "work/disk/build"},
       "work/disk/install.sys", "work/disk/build"},
      {"documents inside OUT/disk",
       {"--programs", programs, "--docs", "work/out/disk/DOCS", "work/disk", "work/out"},
       "work/out/disk/DOCS/MANUAL.TXT", "work/out/disk.img"},
      {"programs inside OUT/disk", {"--programs", "work/out/disk/bin", "work/disk", "work/out"},
       "work/out/disk/bin/install", "work/out/disk.img"},
  };
  for (const Row& row : rows) {
    fs::remove_all(tree / "work");
    copy_sample(tree / "work/disk");
    fs::create_directories(tree / "work/out/disk/DOCS");
    fs::copy(source_dir / "examples/docs/MANUAL.TXT", tree / "work/out/disk/DOCS");
    fs::copy(source_dir / "examples/docs/tindera.scr.txt", tree / "work/out/disk/DOCS");
    fs::create_directories(tree / "work/out/disk/bin");
    for (const char* program : {"install", "docmenu", "tindera.exe"}) {
      fs::copy(build_program(program), tree / "work/out/disk/bin");
    }
    const auto made = run_make_disk(row.args, tree.root());
    EXPECT_EQ(made.status, 2) << row.name << ": " << made.output;
    EXPECT_NE(made.output.find("overlaps"), std::string::npos) << row.name << ": " << made.output;
    EXPECT_TRUE(fs::exists(tree / row.kept)) << row.name;
    EXPECT_TRUE(fs::exists(tree / "work/disk/PROG/DEMO.EXE")) << row.name;
    EXPECT_FALSE(fs::exists(tree / row.not_made)) << row.name;
  }
}

// Sources as a Linux author may keep them: upper-case DOS names for the
// script and its picture, package files linked in from elsewhere, a git
// folder and an editor's file. The disk carries the files themselves.
TEST_F(MakeDisk, UpperCaseNamesAndLinkedFilesOfTheSource) {
  const fs::path source = tree / "source";
  copy_sample(source);
  fs::rename(source / "install.sys", source / "INSTALL.SYS");
  fs::rename(source / "install.scr.txt", source / "INSTALL.SCR.TXT");
  fs::create_directories(tree / "payload");
  fs::rename(source / "PROG/DEMO.EXE", tree / "payload/DEMO.EXE");
  fs::create_symlink("../../payload/DEMO.EXE", source / "PROG/DEMO.EXE");
  fs::create_directories(source / ".git");
  std::ofstream(source / ".git/config") << "[core]\n";
  std::ofstream(source / "PROG/.DEMO.HLP.swp") << "editor\n";
  const auto made = run_make_disk(
      {"--programs", build_program("install").parent_path().string(), "source", "out"},
      tree.root());
  ASSERT_EQ(made.status, 0) << made.output;
  EXPECT_EQ(fs::file_size(out / "disk/INSTALL.SCR"), 2000u);
  EXPECT_FALSE(fs::exists(out / "disk/INSTALL.SCR.TXT"));
  EXPECT_FALSE(fs::is_symlink(out / "disk/PROG/DEMO.EXE"));
  EXPECT_EQ(testing_support::read_text(out / "disk/PROG/DEMO.EXE"),
            testing_support::read_text(tree / "payload/DEMO.EXE"));
  const auto listing = run_program("/usr/bin/mdir", {"-b", "-i", (out / "disk.img").string(),
                                                     "::/PROG"},
                                   tree.root(), mtools_env());
  EXPECT_NE(listing.output.find("DEMO.EXE"), std::string::npos) << listing.output;
  // Dot names are no DOS names: neither in the folder nor in the image.
  EXPECT_FALSE(fs::exists(out / "disk/.git"));
  EXPECT_FALSE(fs::exists(out / "disk/PROG/.DEMO.HLP.swp"));
  EXPECT_EQ(listing.output.find(".DEMO.HLP.swp"), std::string::npos) << listing.output;
}

// Builds that cannot give a whole image stop with the reason and leave no
// image behind.
TEST_F(MakeDisk, BuildsThatCannotMakeTheImageSayWhy) {
  const std::string programs = build_program("install").parent_path().string();
  struct Row {
    const char* name;
    std::vector<std::string> options;  // before SOURCE and OUT
    std::vector<std::string> after;    // after them
    const char* extra_file;            // added to the source, or null
    const char* extra_fifo;            // a named pipe added to the source, or null
    int status;
    const char* message;
  };
  const Row rows[] = {
      {"names that differ only in case", {}, {}, "PROG/demo.exe", nullptr, 1,
       "PROG/DEMO.EXE and PROG/demo.exe are one name on a FAT disk"},
      {"size that is no number", {"--size", "1.4M"}, {}, nullptr, nullptr, 2,
       "--size takes a standard floppy size in KiB (360, 720, 1200, 1440 or 2880), not 1.4M"},
      {"floppy too small for the files", {"--size", "360"}, {}, nullptr, nullptr, 1,
       "do not fit on a 360 KiB disk"},
      {"documents folder that is not there", {"--docs", "nowhere"}, {}, nullptr, nullptr, 1,
       "--docs nowhere is no folder"},
      {"an option after SOURCE and OUT", {}, {"--size", "2880"}, nullptr, nullptr, 2,
       "SOURCE and OUT come last"},
      {"a named pipe in the source", {}, {}, nullptr, "PROG/PIPE", 1,
       "PROG/PIPE is neither a file nor a folder"},
  };
  for (const Row& row : rows) {
    fs::remove_all(tree / "source");
    fs::remove_all(out);
    copy_sample(tree / "source");
    if (row.extra_file) std::ofstream(tree / "source" / row.extra_file) << "other\n";
    if (row.extra_fifo) {
      const fs::path fifo = tree / "source" / row.extra_fifo;
      ASSERT_EQ(run_program("/usr/bin/mkfifo", {fifo.string()}, tree.root(), {}).status, 0);
    }
    std::vector<std::string> args = {"--programs", programs};
    args.insert(args.end(), row.options.begin(), row.options.end());
    args.push_back("source");
    args.push_back("out");
    args.insert(args.end(), row.after.begin(), row.after.end());
    const auto made = run_make_disk(args, tree.root());
    EXPECT_EQ(made.status, row.status) << row.name << ": " << made.output;
    EXPECT_NE(made.output.find(row.message), std::string::npos) << row.name << ": " << made.output;
    EXPECT_FALSE(fs::exists(out / "disk.img")) << row.name;
  }
}

}  // namespace

namespace {

// --size makes a standard floppy; a package too large for one becomes a set
// (see the installer's tests of the two-floppy sample), and what cannot be
// split is refused with the reason.
TEST(MakeDiskSizes, StandardFloppiesOrTheReasonThereAreNone) {
  testing_support::TempTree tree{"make-disk-size"};
  const fs::path big = tree / "big";
  fs::copy(source_dir / "examples/floppies", big, fs::copy_options::recursive);
  std::ofstream(big / "CHAP1" / "HUGE.DAT") << std::string(400 * 1024, 'x');
  const std::string programs = build_program("install").parent_path().string();
  const std::string floppies = (source_dir / "examples/floppies").string();
  struct Row {
    const char* what;
    std::vector<std::string> args;
    int status;
    const char* says;  // in the output
    std::uintmax_t image_bytes;  // of out/disk.img; 0: none written
  } rows[] = {
      {"not a floppy size", {"--size", "1000", floppies}, 2, "standard floppy size in KiB", 0},
      {"all on one floppy", {"--without-programs", "--size", "1440", floppies}, 0,
       "(1440 KiB)", 1440 * 1024},
      {"the program is larger than the floppy", {"--size", "360", floppies}, 1,
       "do not fit on a 360 KiB disk (install does not); choose a larger --size or "
       "--without-programs",
       0},
      {"a folder larger than a floppy", {"--without-programs", "--size", "360", big.string()}, 1,
       "the folder CHAP1 does not fit on a 360 KiB disk", 0},
  };
  for (const Row& r : rows) {
    const fs::path out = tree / "out";
    fs::remove_all(out);
    std::vector<std::string> args = {"--programs", programs};
    args.insert(args.end(), r.args.begin(), r.args.end());
    args.push_back(out.string());
    const auto made = run_program(build_program("make-disk"), args, tree.root(), {}, "", 60);
    EXPECT_EQ(made.status, r.status) << r.what << "\n" << made.output;
    EXPECT_NE(made.output.find(r.says), std::string::npos) << r.what << "\n" << made.output;
    EXPECT_EQ(fs::exists(out / "disk.img") ? fs::file_size(out / "disk.img") : 0, r.image_bytes)
        << r.what;
    EXPECT_FALSE(fs::exists(out / "disk1.img")) << r.what;
    if (r.image_bytes == 0) continue;
    // One floppy holds it all: no set, so no DISK1.ID; the label is DISK1.
    const auto listing = run_program("/usr/bin/mdir", {"-/", "-b", "-i", (out / "disk.img").string(), "::/"},
                                     tree.root(), mtools_env());
    EXPECT_EQ(listing.output.find("DISK1.ID"), std::string::npos) << listing.output;
    EXPECT_NE(listing.output.find("::/CHAP2/CHAPTER2.TXT"), std::string::npos) << listing.output;
    const auto label = run_program("/usr/bin/mlabel", {"-s", "-i", (out / "disk.img").string(), "::"},
                                   tree.root(), mtools_env());
    EXPECT_NE(label.output.find("DISK1"), std::string::npos) << label.output;
  }
}

}  // namespace
