// Disk images and archives as drives: a FAT floppy, an ISO 9660 CD image and
// a zip archive of the same files read as a write-protected disk with its
// names, dates and label; broken ones refused at once with the file and the
// fault; sets of disks changed as floppies are swapped.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_testing.h"
#include "tests/support/disk_images.h"
#include "tests/support/dos_file_text.h"
#include "tests/support/killed_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using platform::DosFiles;
using testing_support::ImageKind;

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

using testing_support::read_dos;

// The disks' private folders go to this test's own temporary folder, so
// that what is left behind can be seen.
class DiskImages : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    if (tmp != nullptr) old_tmp_ = tmp;
    fs::create_directories(tree / "tmp");
    setenv("TMPDIR", (tree / "tmp").c_str(), 1);
  }
  void TearDown() override {
    if (old_tmp_.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", old_tmp_.c_str(), 1);
    }
  }
  bool nothing_left() const { return fs::is_empty(tree / "tmp"); }

  // The files of every image: a dated file, a long name, a name of code
  // page 437 letters, a folder.
  fs::path sample_files() {
    const fs::path src = tree / "src";
    write(src / "README.TXT", "hello from the disk\r\n");
    write(src / "PROG" / "Long Name File.txt", "long");
    write(src / "PROG" / "B\xC3\x9CRO.TXT", "office");  // BÜRO.TXT
    const auto old = std::chrono::file_clock::now() - std::chrono::hours(24 * 365 * 20);
    fs::last_write_time(src / "README.TXT", old);
    return src;
  }

  testing_support::TempTree tree{"disk-images"};

 private:
  std::string old_tmp_;
};

TEST_F(DiskImages, AFloppyACdAndAZipOfTheSameFilesAreWriteProtectedDisks) {
  const fs::path src = sample_files();
  const auto dated = fs::last_write_time(src / "README.TXT");
  struct Row {
    ImageKind kind;
    const char* file;
    const char* label;  // as a search for the volume label finds it
  } rows[] = {
      {ImageKind::fat, "disk.img", "MYDISK"},
      {ImageKind::iso, "disk.iso", "MYCD"},
      {ImageKind::zip, "disk.zip", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing_support::image_kind_name(r.kind));
    const fs::path image = tree / r.file;
    ASSERT_TRUE(testing_support::make_image(r.kind, src, image, r.label[0] ? r.label : "X"));
    {
      DosFiles dos;
      std::string why;
      ASSERT_TRUE((why = dos.map_drives("A=" + image.string()).error).empty()) << why;
      EXPECT_EQ(read_dos(dos, "A:\\readme.txt"), "hello from the disk\r\n");
      EXPECT_EQ(read_dos(dos, "A:\\PROG\\LONGNA~1.TXT"), "long");
      EXPECT_EQ(read_dos(dos, "A:\\PROG\\B\x9ARO.TXT"), "office");
      // The file's date is the one it had when the image was made.
      const auto host = dos.host_path("A:\\README.TXT");
      ASSERT_TRUE(host);
      // (FAT keeps it to 2 seconds.)
      const auto off = std::chrono::duration_cast<std::chrono::seconds>(
                           fs::last_write_time(*host) - dated)
                           .count();
      EXPECT_LE(std::abs(off), 2) << off << " s";
      // Write-protected, as a floppy with its tab set.
      EXPECT_EQ(dos.create("A:\\NEW.TXT").error, EROFS);
      EXPECT_EQ(dos.remove("A:\\README.TXT").error, EROFS);
      EXPECT_EQ(dos.open("A:\\README.TXT", "wb"), nullptr);
      EXPECT_EQ(errno, EROFS);
      const auto label = dos.find_files("A:\\*.*", platform::attr::volume);
      if (*r.label != '\0') {
        ASSERT_TRUE(label) << label.error;
        ASSERT_EQ(label->size(), 1u);
        EXPECT_EQ((*label)[0].name, r.label);
      } else {
        EXPECT_EQ(label.error, ENOENT);
      }
      EXPECT_FALSE(nothing_left());
    }
    EXPECT_TRUE(nothing_left()) << "the files taken out stay behind";
  }
}

TEST_F(DiskImages, BrokenImagesAreRefusedNamingTheFileAndTheFault) {
  const fs::path src = sample_files();
  ASSERT_TRUE(testing_support::make_image(ImageKind::fat, src, tree / "good.img"));
  ASSERT_TRUE(testing_support::make_image(ImageKind::iso, src, tree / "good.iso"));
  ASSERT_TRUE(testing_support::make_image(ImageKind::zip, src, tree / "good.zip"));
  const auto cut = [&](const char* from, const char* to, std::uintmax_t keep) {
    fs::copy_file(tree / from, tree / to);
    fs::resize_file(tree / to, keep);
  };
  cut("good.img", "cut.img", 700 * 1024);
  cut("good.iso", "cut.iso", fs::file_size(tree / "good.iso") / 2);
  cut("good.zip", "cut.zip", fs::file_size(tree / "good.zip") / 2);
  write(tree / "notes.img", "These are my notes, not a disk.\n");
  write(tree / "empty.img", "");
  struct Row {
    const char* file;
    const char* says;
  } rows[] = {
      {"cut.img", "is cut short: its FAT boot sector gives a disk of 1474560 bytes (1440 KiB), "
                  "the file holds 716800 bytes (700 KiB)"},
      {"cut.iso", "is cut short: its ISO 9660 volume gives a disk of"},
      {"cut.zip", "is cut short: its zip archive has no directory at its end"},
      {"notes.img", "is not a disk image: it holds no FAT boot sector, no ISO 9660 volume and "
                    "no zip archive"},
      {"empty.img", "is empty"},
      {"missing.img", "is not a directory or a disk image (it is not there)"},
  };
  for (const Row& r : rows) {
    DosFiles dos;
    std::string why;
    ASSERT_TRUE((why = dos.map_drives("C=" + tree.root().string()).error).empty()) << why;
    const std::string path = (tree / r.file).string();
    EXPECT_FALSE((why = dos.map_drives("A=" + path + ",C=" + tree.root().string()).error).empty()) << r.file;
    EXPECT_NE(why.find("drive A: " + path + " " + r.says), std::string::npos) << why;
    // The map is as it was; nothing of the broken image is left.
    EXPECT_FALSE(dos.is_mapped(0)) << r.file;
    EXPECT_TRUE(dos.is_mapped(2)) << r.file;
    EXPECT_TRUE(nothing_left()) << r.file;
  }
  // A bad disk in a set spoils the set: the good one taken out goes too.
  DosFiles dos;
  std::string why;
  EXPECT_FALSE((why = dos.map_drives("A=" + (tree / "good.img").string() + ";" + (tree / "notes.img").string()).error).empty());
  EXPECT_NE(why.find("notes.img is not a disk image"), std::string::npos) << why;
  EXPECT_TRUE(nothing_left());
}

TEST_F(DiskImages, ADiskChangeSwapsTheSetAndOpenFilesOfTheOldDiskFail) {
  write(tree / "one" / "DISK1.ID", "1");
  write(tree / "one" / "SUB" / "PART1.DAT", std::string(20000, 'a'));
  write(tree / "two" / "DISK2.ID", "2");
  write(tree / "two" / "SUB" / "PART2.DAT", "b");
  ASSERT_TRUE(testing_support::make_image(ImageKind::fat, tree / "one", tree / "disk1.img", "DISK1"));
  ASSERT_TRUE(testing_support::make_image(ImageKind::fat, tree / "two", tree / "disk2.img", "DISK2"));
  DosFiles dos;
  std::string why;
  const std::string set = (tree / "disk1.img").string() + "; " + (tree / "disk2.img").string();
  ASSERT_TRUE((why = dos.map_drives("A=" + set + ",C=" + (tree / "one").string()).error).empty()) << why;
  EXPECT_EQ(dos.disk_count(0), 2);
  EXPECT_EQ(dos.disk_count(2), 1);
  EXPECT_EQ(dos.changeable_drive(), 0);
  EXPECT_TRUE(dos.exists("A:\\DISK1.ID"));
  ASSERT_EQ(dos.change_directory("A:\\SUB").error, 0);
  std::FILE* open_on_one = dos.open("A:\\SUB\\PART1.DAT", "rb");
  ASSERT_NE(open_on_one, nullptr);
  char byte = 0;
  ASSERT_EQ(std::fread(&byte, 1, 1, open_on_one), 1u);

  const auto changed = dos.change_disk(0);
  ASSERT_TRUE(changed);
  EXPECT_EQ(*changed, (tree / "disk2.img").string());
  EXPECT_EQ(dos.disk_in_drive(0), 1);
  EXPECT_FALSE(dos.exists("A:\\DISK1.ID"));
  EXPECT_TRUE(dos.exists("A:\\DISK2.ID"));
  EXPECT_EQ(dos.current_directory(1).value_or("?"), "A:\\");
  EXPECT_EQ(dos.find_files("A:\\*.*", platform::attr::volume)->at(0).name, "DISK2");
  // The file of disk 1 is read past its buffer: DOS's invalid disk change.
  std::vector<char> rest(20000);
  EXPECT_LT(std::fread(rest.data(), 1, rest.size(), open_on_one), rest.size() - 1);
  EXPECT_TRUE(std::ferror(open_on_one));
  EXPECT_EQ(errno, EMEDIUMTYPE);

  // After the last disk, the first again: its file reads on.
  ASSERT_TRUE(dos.change_disk(0));
  EXPECT_TRUE(dos.exists("A:\\DISK1.ID"));
  std::clearerr(open_on_one);
  EXPECT_EQ(std::fseek(open_on_one, 0, SEEK_SET), 0);
  EXPECT_EQ(std::fread(rest.data(), 1, rest.size(), open_on_one), rest.size());
  std::fclose(open_on_one);

  EXPECT_EQ(dos.change_disk(2).error, EINVAL);  // one disk: nothing to change
  EXPECT_EQ(dos.change_disk(5).error, ENXIO);
}

}  // namespace

namespace {

// A run ended by SIGKILL leaves its disks taken out behind; the next run
// that takes out a disk removes those of runs that are gone, and only those.
TEST_F(DiskImages, DisksLeftBehindByARunThatIsGoneAreRemoved) {
  const auto left = [&](const char* name, const std::string& owner) {
    const fs::path dir = tree / "tmp" / name;
    fs::create_directories(dir / "disk");
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
    if (!owner.empty()) write(dir / "owner", owner);
    return dir;
  };
  const fs::path gone = left("winlib-disk-gone01", "2147483647\n");  // no such process
  const fs::path alive = left("winlib-disk-alive1", std::to_string(getpid()) + "\n");
  const fs::path unnamed = left("winlib-disk-noown1", "");  // being made by another run
  const fs::path other = left("someone-elses-dir", "2147483647\n");
  write(tree / "src" / "A.TXT", "a");
  ASSERT_TRUE(testing_support::make_image(ImageKind::zip, tree / "src", tree / "a.zip"));
  {
    DosFiles dos;
    std::string why;
    ASSERT_TRUE((why = dos.map_drives("A=" + (tree / "a.zip").string()).error).empty()) << why;
  }
  EXPECT_FALSE(fs::exists(gone));
  EXPECT_TRUE(fs::exists(alive));
  EXPECT_TRUE(fs::exists(unnamed));
  EXPECT_TRUE(fs::exists(other));
}

// A run killed after making its private folder and before the owner file is
// in it leaves a folder that the next take-out still knows to be a gone
// run's.
TEST_F(DiskImages, ADiskFolderOfARunKilledBeforeItsOwnerFileIsRemoved) {
  fs::create_directories(tree / "tmp");
  write(tree / "src" / "A.TXT", "a");
  ASSERT_TRUE(testing_support::make_image(ImageKind::zip, tree / "src", tree / "a.zip"));
  const std::string map = "A=" + (tree / "a.zip").string();
  ASSERT_TRUE(testing_support::killed_once_its_private_folder_is_made([&] {
    DosFiles dos;
    (void)dos.map_drives(map);
  }));
  std::vector<fs::path> left;
  for (const auto& e : fs::directory_iterator(tree / "tmp")) left.push_back(e.path());
  ASSERT_EQ(left.size(), 1u);
  ASSERT_FALSE(fs::exists(left[0] / "owner")) << "killed before its owner file";
  {
    DosFiles dos;
    std::string why;
    ASSERT_TRUE((why = dos.map_drives(map).error).empty()) << why;
  }
  EXPECT_FALSE(fs::exists(left[0])) << left[0] << " was left behind";
}

}  // namespace

namespace {

// Disks as other tools write them: a hard disk image whose FAT file system
// lies in its first partition, and a CD image of plain ISO 9660 names only
// (no Joliet, no Rock Ridge), as CDs of the time were.
TEST_F(DiskImages, AHardDiskPartitionAndAPlainIso9660Cd) {
  write(tree / "src" / "README.TXT", "on the disk");
  write(tree / "src" / "PROG" / "SETUP.EXE", "program");
  const fs::path hd = tree / "hd.img";
  {
    std::ofstream(hd, std::ios::binary).close();
    fs::resize_file(hd, 4u << 20);
  }
  const std::map<std::string, std::string> env{{"MTOOLS_SKIP_CHECK", "1"}};
  ASSERT_EQ(testing_support::run_program("/usr/sbin/mkfs.fat",
                                         {"--offset", "2048", "-n", "HARDDISK", hd.string(), "2048"},
                                         tree.root(), env)
                .status,
            0);
  {
    // One partition of FAT16 type at sector 2048 and the table's signature.
    std::fstream mbr(hd, std::ios::in | std::ios::out | std::ios::binary);
    const unsigned char entry[16] = {0, 0, 0, 0, 0x06, 0, 0, 0, 0x00, 0x08, 0, 0, 0x00, 0x10, 0, 0};
    mbr.seekp(446);
    mbr.write(reinterpret_cast<const char*>(entry), sizeof entry);
    mbr.seekp(510);
    mbr.write("\x55\xAA", 2);
  }
  for (const char* entry : {"README.TXT", "PROG"})
    ASSERT_EQ(testing_support::run_program(
                  "/usr/bin/mcopy",
                  {"-s", "-i", hd.string() + "@@1048576", (tree / "src" / entry).string(), "::/"},
                  tree.root(), env)
                  .status,
              0);
  const fs::path cd = tree / "plain.iso";
  ASSERT_EQ(testing_support::run_program("/usr/bin/xorriso",
                                         {"-as", "mkisofs", "-quiet", "-V", "PLAINCD", "-o",
                                          cd.string(), (tree / "src").string()},
                                         tree.root(), {})
                .status,
            0);
  for (const auto& [image, label] : {std::pair{hd, "HARDDISK"}, std::pair{cd, "PLAINCD"}}) {
    DosFiles dos;
    std::string why;
    ASSERT_TRUE((why = dos.map_drives("D=" + image.string()).error).empty()) << why;
    EXPECT_EQ(read_dos(dos, "D:\\README.TXT"), "on the disk") << image;
    EXPECT_EQ(read_dos(dos, "D:\\PROG\\SETUP.EXE"), "program") << image;
    const auto found = dos.find_files("D:\\*.*", platform::attr::volume);
    ASSERT_TRUE(found) << image;
    EXPECT_EQ(found->at(0).name, label);
  }
}

}  // namespace
