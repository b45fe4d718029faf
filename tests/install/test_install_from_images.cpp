// The installer run straight from disk images: the sample disk as make-disk
// writes its FAT image, and as an ISO 9660 image and a zip archive of the
// same files, headless and on a terminal; broken images refused at start;
// the two-floppy sample set installed with the disk changed half way.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/disk_images.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"
#include "tests/support/vterm_terminal.h"

namespace {

namespace fs = std::filesystem;
using testing_support::build_program;
using testing_support::ImageKind;
using testing_support::read_text;
using testing_support::run_program;

const fs::path source_dir = WINLIB_SOURCE_DIR;

// The keys of the README's unattended run: package 2 into C:\DEMO.
constexpr const char* sample_keys = "C Enter Space  Enter Esc  2 Enter  Enter Enter Enter  Space\n";

class InstallFromImages : public ::testing::Test {
 protected:
  testing_support::TempTree tree{"install-images"};
  fs::path out = tree / "out";

  void SetUp() override { fs::create_directories(tree / "tmp"); }

  // make-disk on a source folder; its output.
  testing_support::ProgramRun make_disk(const std::vector<std::string>& options,
                                        const fs::path& source) {
    std::vector<std::string> args = {"--programs",
                                     build_program("install").parent_path().string()};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(source.string());
    args.push_back(out.string());
    return run_program(build_program("make-disk"), args, tree.root(), {}, "", 120);
  }

  // A headless run of install with drive A the given map entry and C empty.
  testing_support::ProgramRun install(const std::string& drive_a, const std::string& keys,
                                      const std::string& c_name = "C") {
    fs::create_directories(tree / c_name);
    std::ofstream(tree / "keys") << keys;
    return run_program(build_program("install"), {}, tree.root(),
                       {{"WINLIB_SCREEN", "headless"},
                        {"WINLIB_KEYS", (tree / "keys").string()},
                        {"WINLIB_SCREEN_DUMP", (tree / "screen.txt").string()},
                        {"TMPDIR", (tree / "tmp").string()},
                        {"WINLIB_DRIVES", "A=" + drive_a + ",C=" + (tree / c_name).string()}});
  }
  // install on a terminal with drive A the given map entry and C at C.
  ::testing::AssertionResult install_on(testing_support::VtermTerminal& term,
                                        const std::string& drive_a) {
    std::string error;
    if (term.start(build_program("install"), {},
                   {{"WINLIB_DRIVES", "A=" + drive_a + ",C=" + (tree / "C").string()},
                    {"TMPDIR", (tree / "tmp").string()}},
                   tree.root(), &error))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << error;
  }
  std::string screen() const { return read_text(tree / "screen.txt"); }
  // The disks taken out are gone with the run.
  bool nothing_left() const { return fs::is_empty(tree / "tmp"); }
};

TEST_F(InstallFromImages, TheSampleDiskInstallsFromItsImageAnIsoAndAZip) {
  const auto made = make_disk({}, source_dir / "examples/disk");
  ASSERT_EQ(made.status, 0) << made.output;
  ASSERT_TRUE(testing_support::make_image(ImageKind::iso, out / "disk", out / "disk.iso", "SAMPLE"));
  ASSERT_TRUE(testing_support::make_image(ImageKind::zip, out / "disk", out / "disk.zip"));
  for (const char* image : {"disk.img", "disk.iso", "disk.zip"}) {
    SCOPED_TRACE(image);
    const std::string c = std::string("C-") + image;
    const auto run = install((out / image).string(), sample_keys, c);
    EXPECT_EQ(run.status, 0) << run.output << screen();
    EXPECT_NE(screen().find("Installation is complete."), std::string::npos) << screen();
    const fs::path demo = tree / c / "DEMO";
    EXPECT_EQ(read_text(demo / "DEMO.EXE"), read_text(out / "disk" / "PROG" / "DEMO.EXE"));
    EXPECT_EQ(read_text(demo / "DEMO.CFG"), read_text(out / "disk" / "CONFIG" / "DEMO.INI"))
        << "written by the disk's batch file";
    EXPECT_EQ(read_text(demo / "WELCOME.TXT"), read_text(out / "disk" / "CONFIG" / "WELCOME.TXT"));
    EXPECT_TRUE(nothing_left());
  }
}

TEST_F(InstallFromImages, TheSampleDiskInstallsFromItsImageOnATerminal) {
  const auto made = make_disk({}, source_dir / "examples/disk");
  ASSERT_EQ(made.status, 0) << made.output;
  fs::create_directories(tree / "C");
  testing_support::VtermTerminal term{25, 80};
  ASSERT_TRUE(install_on(term, (out / "disk.img").string()));
  const std::vector<std::pair<const char*, const char*>> steps = {
      {"Enter Destination drive:", "C\r"},     {"HIT ANY KEY", " "},
      {"Default is install", "\r"},           {" About this package ", "\x1b"},
      {" Installation Package ", "2\r"},       {" Installation Paths ", "\r\r"},
      {"Installation paths OK ?", "\r"},       {"Installation is complete.", " "},
  };
  for (const auto& [text, keys] : steps) {
    ASSERT_TRUE(term.wait_for_text(text)) << text << "\n" << term.screen_text();
    term.send(keys);
  }
  const auto status = term.wait_for_exit();
  ASSERT_TRUE(status.has_value()) << term.screen_text();
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(term.in_normal_mode());
  EXPECT_EQ(read_text(tree / "C" / "DEMO" / "DEMO.EXE"),
            read_text(out / "disk" / "PROG" / "DEMO.EXE"));
  EXPECT_TRUE(nothing_left());
}

TEST_F(InstallFromImages, BrokenImagesStopTheStartNamingTheFile) {
  const auto made = make_disk({}, source_dir / "examples/disk");
  ASSERT_EQ(made.status, 0) << made.output;
  fs::copy_file(out / "disk.img", tree / "cut.img");
  fs::resize_file(tree / "cut.img", fs::file_size(out / "disk.img") / 2);
  std::ofstream(tree / "text.img") << "A note, not a disk.\n";
  const struct {
    const char* file;
    const char* says;
  } rows[] = {
      {"cut.img", " is cut short: its FAT boot sector gives a disk of "},
      {"text.img", " is not a disk image: it holds no FAT boot sector"},
  };
  for (const auto& r : rows) {
    const std::string path = (tree / r.file).string();
    const auto run = install(path, sample_keys);
    EXPECT_EQ(run.status, 1) << r.file;
    EXPECT_NE(run.output.find("install: drive A: " + path + r.says), std::string::npos)
        << run.output;
    EXPECT_TRUE(fs::is_empty(tree / "C")) << r.file;
    EXPECT_TRUE(nothing_left()) << r.file;
  }
  // A start that fails after the image was taken out removes its files.
  const auto no_keys = run_program(build_program("install"), {}, tree.root(),
                                   {{"WINLIB_SCREEN", "headless"},
                                    {"WINLIB_KEYS", (tree / "no-such-keys").string()},
                                    {"TMPDIR", (tree / "tmp").string()},
                                    {"WINLIB_DRIVES", "A=" + (out / "disk.img").string()}});
  EXPECT_EQ(no_keys.status, 1) << no_keys.output;
  EXPECT_NE(no_keys.output.find("cannot read the key script"), std::string::npos) << no_keys.output;
  EXPECT_TRUE(nothing_left());
}

// The sample set: make-disk splits it onto two 360 KiB floppies; its batch
// file asks for disk 2, and Ctrl+F4 in the key script puts it in.
TEST_F(InstallFromImages, TheTwoFloppySetInstallsWithTheDiskChangedByTheKeyScript) {
  const auto made = make_disk({"--without-programs", "--size", "360"}, source_dir / "examples/floppies");
  ASSERT_EQ(made.status, 0) << made.output;
  EXPECT_NE(made.output.find("disk 1 (360 KiB, label DISK1): the root files and CHAP1"),
            std::string::npos)
      << made.output;
  EXPECT_NE(made.output.find("disk 2 (360 KiB, label DISK2): the root files and CHAP2"),
            std::string::npos)
      << made.output;
  for (const char* image : {"disk1.img", "disk2.img"})
    EXPECT_EQ(fs::file_size(out / image), 360u * 1024) << image;
  const std::string set = (out / "disk1.img").string() + ";" + (out / "disk2.img").string();

  const auto run = install(set, "C Enter Space Enter Esc 1 Enter Enter Enter Ctrl+F4 Space Space\n");
  EXPECT_EQ(run.status, 0) << run.output << screen();
  const std::string shown = screen();
  const auto asked = shown.find("Please insert disk 2 in drive A:");
  const auto changed = shown.find("A: disk 2 of 2 (disk2.img)");
  ASSERT_NE(asked, std::string::npos) << shown;
  ASSERT_NE(changed, std::string::npos) << shown;
  EXPECT_LT(asked, changed) << "the disk is changed where the batch file waits";
  EXPECT_NE(shown.find("Installation is complete."), std::string::npos) << shown;
  for (const char* chapter : {"CHAP1/CHAPTER1.TXT", "CHAP2/CHAPTER2.TXT"})
    EXPECT_EQ(read_text(tree / "C" / "FLOPPY" / fs::path(chapter).filename()),
              read_text(source_dir / "examples/floppies" / chapter))
        << chapter;
  EXPECT_TRUE(nothing_left());

  // Without the change the batch file waits for disk 2 until the keys end.
  fs::remove_all(tree / "C");
  const auto stuck = install(set, "C Enter Space Enter Esc 1 Enter Enter Enter Space\n");
  EXPECT_EQ(stuck.status, 2) << stuck.output;
  EXPECT_FALSE(fs::exists(tree / "C" / "FLOPPY" / "CHAPTER2.TXT"));
  EXPECT_TRUE(nothing_left());
}

// The same set unattended: the answer file answers the batch file's PAUSE
// with the next disk; a run that records its answers notes the Ctrl+F4 given
// at that PAUSE, and its record installs the set again.
TEST_F(InstallFromImages, TheTwoFloppySetInstallsFromAnAnswerFileAndItsRecord) {
  const auto made = make_disk({"--without-programs", "--size", "360"}, source_dir / "examples/floppies");
  ASSERT_EQ(made.status, 0) << made.output;
  const std::string set = (out / "disk1.img").string() + ";" + (out / "disk2.img").string();
  const std::string drives = "A=" + set + ",C=" + (tree / "C").string();
  const std::string dialogue =
      "drive=C\nmode=install\ninfo=skip\npackage=1\npath1=C:\\FLOPPY\\\nconfirm=yes\n";
  const auto answered = [&](const std::string& answers) {
    fs::remove_all(tree / "C");
    fs::create_directories(tree / "C");
    std::ofstream(tree / "answers") << answers;
    return run_program(build_program("install"), {}, tree.root(),
                       {{"WINLIB_SCREEN", "headless"},
                        {"WINLIB_ANSWERS", (tree / "answers").string()},
                        {"TMPDIR", (tree / "tmp").string()},
                        {"WINLIB_DRIVES", drives}});
  };
  const auto installed = [&] {
    return read_text(tree / "C" / "FLOPPY" / "CHAPTER2.TXT") ==
           read_text(source_dir / "examples/floppies/CHAP2/CHAPTER2.TXT");
  };

  auto run = answered(dialogue + "pause1=next-disk\n");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(installed());
  // Without the answer the run stops at the PAUSE and names it.
  run = answered(dialogue);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("has no answer to pause1 (a batch file's PAUSE: key or next-disk"),
            std::string::npos)
      << run.output;
  EXPECT_FALSE(installed());
  // A disk change asked of a drive without a set is refused by name.
  fs::remove_all(tree / "C");
  fs::create_directories(tree / "C");
  std::ofstream(tree / "answers") << dialogue + "pause1=next-disk\n";
  run = run_program(build_program("install"), {}, tree.root(),
                    {{"WINLIB_SCREEN", "headless"},
                     {"WINLIB_ANSWERS", (tree / "answers").string()},
                     {"TMPDIR", (tree / "tmp").string()},
                     {"WINLIB_DRIVES",
                      "A=" + (out / "disk1.img").string() + ",C=" + (tree / "C").string()}});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("pause1=next-disk: no drive holds a set of disks"), std::string::npos)
      << run.output;

  // Recorded from keys, replayed from the record.
  fs::remove_all(tree / "C");
  fs::create_directories(tree / "C");
  std::ofstream(tree / "keys") << "C Enter Space Enter Esc 1 Enter Enter Enter Ctrl+F4 Space Space\n";
  run = run_program(build_program("install"), {}, tree.root(),
                    {{"WINLIB_SCREEN", "headless"},
                     {"WINLIB_KEYS", (tree / "keys").string()},
                     {"WINLIB_RECORD", (tree / "record").string()},
                     {"TMPDIR", (tree / "tmp").string()},
                     {"WINLIB_DRIVES", drives}});
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string record = read_text(tree / "record");
  EXPECT_NE(record.find("\npause1=next-disk\n"), std::string::npos) << record;
  run = answered(record);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(installed());
  EXPECT_TRUE(nothing_left());
}

// On a terminal: Ctrl+F4 at the batch file's PAUSE shows which disk went
// in on the bottom row for a moment, then the screen is as it was.
TEST_F(InstallFromImages, TheDiskChangeShowsOnTheTerminal) {
  const auto made = make_disk({"--without-programs", "--size", "360"}, source_dir / "examples/floppies");
  ASSERT_EQ(made.status, 0) << made.output;
  fs::create_directories(tree / "C");
  testing_support::VtermTerminal term{25, 80};
  const std::string set = (out / "disk1.img").string() + ";" + (out / "disk2.img").string();
  ASSERT_TRUE(install_on(term, set));
  const std::vector<std::pair<const char*, const char*>> steps = {
      {"Enter Destination drive:", "C\r"}, {"HIT ANY KEY", " "},
      {"Default is install", "\r"},       {" About this package ", "\x1b"},
      {" Installation Package ", "1\r"},  {" Installation Paths ", "\r"},
      {"Installation paths OK ?", "\r"},
      {"Press any key to continue", "\x1b[1;5S"},  // Ctrl+F4 as xterm sends it
  };
  for (const auto& [text, keys] : steps) {
    ASSERT_TRUE(term.wait_for_text(text)) << text << "\n" << term.screen_text();
    term.send(keys);
  }
  ASSERT_TRUE(term.wait_for_text("A: disk 2 of 2 (disk2.img)")) << term.screen_text();
  EXPECT_NE(term.row_text(25).find("A: disk 2 of 2 (disk2.img)"), std::string::npos)
      << term.row_text(25);
  // It goes by itself; PAUSE still waits for its key.
  EXPECT_TRUE(term.wait_until([&] { return term.row_text(25).find("disk 2 of 2") == std::string::npos; }))
      << term.screen_text();
  EXPECT_TRUE(term.wait_for_text("Press any key to continue")) << term.screen_text();
  term.send(" ");
  ASSERT_TRUE(term.wait_for_text("Installation is complete.")) << term.screen_text();
  term.send(" ");
  const auto status = term.wait_for_exit();
  ASSERT_TRUE(status.has_value()) << term.screen_text();
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(fs::exists(tree / "C" / "FLOPPY" / "CHAPTER2.TXT"));
  EXPECT_TRUE(nothing_left());
}

// A host program that a disk image's install commands start (in the
// sandbox of host programs) is given the drive map with the disk's folder
// taken out, which the sandbox binds read-only, not the image, which it
// cannot see: programs of this system started from the disk (docmenu's
// reader) find their drives.
TEST_F(InstallFromImages, ProgramsStartedFromAnImageAreGivenItsFolder) {
  const fs::path src = tree / "src";
  fs::create_directories(src);
  std::ofstream(src / "install.sys", std::ios::binary)
      << "Show the map\r\n<<MENU>>\r\nOne\r\n<<PATH>><1>\r\nT\r\n<<LABLE>><1>\r\nTarget\r\n"
         "<<COMAND>><1><1>\r\n<A:\\SHOWMAP.EXE>\r\n<<END>>\r\n";
  {
    std::ofstream script(src / "SHOWMAP.EXE");
    script << "#!/bin/sh\n"
              "printf '%s\\n' \"$WINLIB_DRIVES\" > \"$1/MAP.TXT\"\n"
              "a=${WINLIB_DRIVES#A=}; a=${a%%,*}\n"
              "ls \"$a\" > \"$1/A.TXT\"\n"
              "touch \"$a/NEW.TXT\" 2>/dev/null || echo read-only > \"$1/RO.TXT\"\n";
  }
  fs::permissions(src / "SHOWMAP.EXE", fs::perms::owner_exec, fs::perm_options::add);
  ASSERT_TRUE(testing_support::make_image(ImageKind::iso, src, tree / "disk.iso", "MAPCD"));
  const auto run = install((tree / "disk.iso").string(), "C Enter Space Enter 1 Enter Enter Enter Space\n");
  EXPECT_EQ(run.status, 0) << run.output << screen();
  const std::string map = read_text(tree / "C" / "T" / "MAP.TXT");
  EXPECT_EQ(map.find("disk.iso"), std::string::npos) << map;
  EXPECT_NE(map.find("A=" + (tree / "tmp").string() + "/winlib-disk-"), std::string::npos) << map;
  EXPECT_NE(map.find(",C=" + (tree / "C").string()), std::string::npos) << map;
  EXPECT_NE(read_text(tree / "C" / "T" / "A.TXT").find("install.sys"), std::string::npos);
  EXPECT_EQ(read_text(tree / "C" / "T" / "RO.TXT"), "read-only\n");
  EXPECT_TRUE(nothing_left());
}

}  // namespace
