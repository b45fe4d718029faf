// DOS device names are devices in every folder and with every extension,
// never host files: NUL swallows and reads empty, CON is the console, PRN and
// LPT1 the printer of LPT1, the other devices are not there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/dos/dos_files.h"
#include "platform/machine/machine.h"
#include "tests/support/headless_machine.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HeadlessMachine;

// A printer that takes every byte and counts the jobs.
class RecordingPrinter : public platform::Printer {
 public:
  std::uint8_t status() override { return platform::printer_status::ready; }
  std::uint8_t print(std::uint8_t byte) override {
    bytes += static_cast<char>(byte);
    return platform::printer_status::ready;
  }
  void end_job() override { ++jobs; }
  std::string bytes;
  int jobs = 0;
};

class DosDevices : public ::testing::Test {
 protected:
  HeadlessMachine m{{'A', 'C'}, 'C'};
  void SetUp() override { fs::create_directories(m.dir('C') / "Demo"); }
  // Nothing of the name may appear on the host.
  bool host_has_device_file() const {
    for (const auto& e : fs::recursive_directory_iterator(m.dir('C'))) {
      const std::string name = e.path().filename().string();
      if (platform::DosFiles::is_device_name(name)) return true;
    }
    return false;
  }
};

// Writes text through a device opened for writing; the errno of the first
// failure, 0 when all went.
int write_to(const char* path, const std::string& text) {
  errno = 0;
  std::FILE* f = platform::dos().open(path, "wb");
  if (f == nullptr) return errno;
  errno = 0;
  const bool whole = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const int err = whole ? 0 : (errno != 0 ? errno : EIO);
  std::fclose(f);
  return err;
}

TEST_F(DosDevices, NulSwallowsWritesAndReadsEmptyInAnyFolderAndWithAnyExtension) {
  for (const char* path : {"NUL", "nul", "C:\\DEMO\\NUL", "C:\\DEMO\\NUL.TXT", "c:nul.dat",
                           "A:\\Nul.", "C:\\DEMO\\..\\NUL", "C:\\DEMO\\NUL ", "NUL .TXT", "NUL:", "c:\\demo\\nul.txt:"}) {
    EXPECT_EQ(write_to(path, "gone"), 0) << path;
    std::FILE* f = platform::dos().open(path, "rb");
    ASSERT_NE(f, nullptr) << path;
    EXPECT_EQ(std::fgetc(f), EOF) << path;
    std::fclose(f);
    EXPECT_EQ(platform::dos().create(path).error, 0) << path;
    EXPECT_TRUE(platform::dos().exists(path)) << path;
    EXPECT_EQ(platform::dos().file_length(path).value_or(-1), 0) << path;
  }
  EXPECT_FALSE(host_has_device_file());
}

TEST_F(DosDevices, ADeviceInAFolderThatIsNotThereIsNotThere) {
  errno = 0;
  EXPECT_EQ(platform::dos().open("C:\\NOWHERE\\NUL", "wb"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  // DOS's way to ask whether a folder exists.
  EXPECT_FALSE(platform::dos().exists("C:\\NOWHERE\\NUL"));
  EXPECT_TRUE(platform::dos().exists("C:\\DEMO\\NUL"));
  EXPECT_FALSE(platform::dos().is_directory("C:\\DEMO\\NUL"));
}

TEST_F(DosDevices, ConIsTheConsole) {
  m.console().clear_screen();
  m.console().move_cursor(1, 1);
  EXPECT_EQ(write_to("C:\\DEMO\\CON.TXT", "on screen"), 0);
  EXPECT_EQ(m.console().row_text(1).substr(0, 9), "on screen");

  m.keys().type("ab\r");
  std::FILE* f = platform::dos().open("CON", "rb");
  ASSERT_NE(f, nullptr);
  char line[16] = {};
  ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "ab\r\n");
  std::fclose(f);
  EXPECT_FALSE(host_has_device_file());
}

TEST_F(DosDevices, PrnAndLpt1AreThePrinterOfLpt1) {
  auto& printer_slot = platform::devices().printer;
  std::unique_ptr<platform::Printer> before = std::move(printer_slot);
  auto recording = std::make_unique<RecordingPrinter>();
  RecordingPrinter& printer = *recording;
  printer_slot = std::move(recording);

  EXPECT_EQ(write_to("PRN", "one "), 0);
  EXPECT_EQ(write_to("C:\\DEMO\\LPT1.DOC", "two"), 0);
  EXPECT_EQ(write_to("prn:", " three"), 0);
  EXPECT_EQ(printer.bytes, "one two three");
  EXPECT_EQ(printer.jobs, 3) << "each device file is one job";

  // No printer: the write fails, nothing is kept anywhere.
  printer_slot = std::make_unique<platform::NoPrinter>();
  EXPECT_EQ(write_to("PRN", "lost"), EIO);
  printer_slot = std::move(before);
  EXPECT_FALSE(host_has_device_file());
}

TEST_F(DosDevices, TheOtherDevicesAreNotThereAndNeverBecomeFiles) {
  for (const char* path : {"AUX", "COM1", "COM2", "COM3", "COM4.TXT", "C:\\DEMO\\LPT2",
                           "lpt3.prn"}) {
    EXPECT_EQ(write_to(path, "x"), ENODEV) << path;
    errno = 0;
    EXPECT_EQ(platform::dos().open(path, "rb"), nullptr) << path;
    EXPECT_EQ(errno, ENODEV) << path;
  }
  // Names are no device because they only begin like one.
  for (const char* path : {"CONFIG.SYS", "NULL", "COM5", "LPT4", "PRN2.TXT", "AUXFILE"}) {
    EXPECT_EQ(write_to(path, "file"), 0) << path;
    EXPECT_TRUE(fs::exists(m.dir('C') / path)) << path;
  }
  // A device is never deleted, renamed or made a folder.
  EXPECT_EQ(platform::dos().remove("NUL").error, EACCES);
  EXPECT_EQ(platform::dos().rename("CONFIG.SYS", "NUL").error, EACCES);
  EXPECT_EQ(platform::dos().make_directory("C:\\DEMO\\CON").error, EACCES);
  EXPECT_FALSE(host_has_device_file());
}

// A pipe in a folder is no DOS file: opening it neither waits for a writer
// or reader nor reaches it.
TEST_F(DosDevices, AHostPipeIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo((m.dir('C') / "Demo" / "pipe.txt").c_str(), 0666), 0);
  for (const char* mode : {"rb", "r+b", "wb", "ab"}) {
    errno = 0;
    EXPECT_EQ(platform::dos().open("C:\\DEMO\\PIPE.TXT", mode), nullptr) << mode;
    EXPECT_EQ(errno, EACCES) << mode;
  }
  EXPECT_EQ(platform::dos().create("C:\\DEMO\\PIPE.TXT").error, EACCES);
}

}  // namespace
