// Printer output on the real backends: a host file, a device that stops
// taking bytes (a FIFO nobody reads) or goes away, and the print queue
// through stand-in print commands that record what they get, fail, or
// cannot be started.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/devices/printer.h"
#include "tests/support/device_doubles.h"
#include "tests/support/temp_tree.h"
#include "tests/winlib/library_fixture.h"
#include "winlib/files_and_devices.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_text;
namespace status = platform::printer_status;

class PrinterDevices : public winlib_test::StartedLibrary {
 protected:
  void install(std::unique_ptr<platform::Printer> p) {
    devices_.reset();
    devices_ = std::make_unique<testing_support::InstalledDevices>(
        std::move(p), std::make_unique<testing_support::ToneRecorder>());
  }
  // Puts the library's printer back, which ends what the test's printer
  // was doing (a queue waits for its last command).
  void uninstall() { devices_.reset(); }
  void TearDown() override {
    devices_.reset();
    StartedLibrary::TearDown();
  }
  // A print command of the test's own: job n records its arguments in
  // job-n.args and its standard input in job-n.bytes, then exits with
  // `status`; with `reads` false it exits at once without reading.
  fs::path stand_in(const std::string& name, int exit_status, bool reads = true) {
    const fs::path script = dir_ / name;
    std::ofstream(script) << "#!/bin/sh\n"
                          << "dir=$(dirname \"$0\")\n"
                          << "n=$(ls \"$dir\" | grep -c '\\.args$')\n"
                          << "printf '%s\\n' \"$@\" > \"$dir/job-$n.args\"\n"
                          << (reads ? "cat > \"$dir/job-$n.bytes\"\n" : "")
                          << "exit " << exit_status << "\n";
    fs::permissions(script, fs::perms::owner_all);
    return script;
  }
  std::string job(int n, const char* part) const {
    return read_text(dir_ / ("job-" + std::to_string(n) + "." + part));
  }

  testing_support::TempTree dir_{"winlib-printer"};

 private:
  std::unique_ptr<testing_support::InstalledDevices> devices_;
};

std::string page_stream_with(const std::string& first_line) {
  std::string s = "\r";
  for (int i = 0; i < 60; ++i) {
    if (i > 0) s += "\n\r";
    std::string line(80, ' ');
    if (i == 0) line.replace(0, first_line.size(), first_line);
    s += line;
  }
  return s + "\n\r";
}

TEST_F(PrinterDevices, HostFileIsAppendedToAndMadeWhenMissing) {
  const fs::path out = dir_ / "printer.out";
  install(std::make_unique<platform::FilePrinter>(out.string()));
  winlib::print_page_at(1, 1, "Report");
  EXPECT_EQ(winlib::send_print_page(), 0);
  EXPECT_EQ(winlib::send_printer_char('\f'), 0);
  EXPECT_EQ(read_text(out), page_stream_with("Report") + "\f");
  EXPECT_EQ(winlib::send_printer_char('!'), 0);
  EXPECT_EQ(read_text(out), page_stream_with("Report") + "\f!");
}

TEST_F(PrinterDevices, MissingDeviceNodeIsAnIoErrorAndIsNotCreated) {
  const std::string node = "/dev/winlib-test-no-such-printer";
  install(std::make_unique<platform::FilePrinter>(node));
  EXPECT_EQ(winlib::send_printer_char('x'), status::io_error);
  EXPECT_EQ(winlib::send_print_page(), status::io_error);
  EXPECT_FALSE(fs::exists(node));
}

TEST_F(PrinterDevices, NoPrinterAnswersIoErrorAtOnce) {
  install(std::make_unique<platform::NoPrinter>());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(winlib::send_printer_char('x'), status::io_error);
  EXPECT_EQ(winlib::send_print_page(), status::io_error);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A FIFO whose reader never reads takes bytes until its buffer is full and
// then stays busy: the character times out after the ten million polls,
// in bounded time and with the processor mostly asleep.
TEST_F(PrinterDevices, DeviceThatStaysBusyTimesOutWithoutSpinning) {
  const fs::path fifo = dir_ / "lp0";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // A look at the device every 1000 polls that waits 0.5 ms: about 5 s in
  // all. The sleeps must outweigh the polls between the looks by far, or a
  // sanitizer build on a slow processor spends half the wait polling.
  install(std::make_unique<platform::FilePrinter>(
      fifo.string(), platform::BusyPacing{1000, std::chrono::microseconds(500)}));
  int sent = 0;
  std::int16_t r = 0;
  while ((r = winlib::send_printer_char('x')) == 0 && sent < 1'000'000) ++sent;
  EXPECT_GT(sent, 0);
  EXPECT_EQ(r, 3);
  EXPECT_EQ(winlib::io_error(), 3);

  const auto wall_start = std::chrono::steady_clock::now();
  const double cpu_start = cpu_seconds();
  EXPECT_EQ(winlib::send_printer_char('x'), 3);
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall_start;
  const double cpu = cpu_seconds() - cpu_start;
  EXPECT_LT(wall.count(), 60.0);
  EXPECT_LT(cpu, 0.5 * wall.count()) << "cpu " << cpu << " s of " << wall.count() << " s";

  // Once the device reads again, the next character goes through.
  std::string drained(1 << 20, '\0');
  while (read(reader, drained.data(), drained.size()) > 0) {
  }
  EXPECT_EQ(winlib::send_printer_char('y'), 0);
  close(reader);
}

TEST_F(PrinterDevices, DeviceThatGoesAwayIsAnIoErrorAtTheNextCharacter) {
  const fs::path fifo = dir_ / "lp0";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  install(std::make_unique<platform::FilePrinter>(fifo.string()));
  EXPECT_EQ(winlib::send_printer_char('a'), 0);
  close(reader);  // unplugged: writes now fail (and raise no SIGPIPE)
  EXPECT_EQ(winlib::send_printer_char('b'), status::io_error);
  // Still gone: opening it again fails as well.
  EXPECT_EQ(winlib::send_printer_char('c'), status::io_error);
}

TEST_F(PrinterDevices, QueueGetsEachPageAsAJobOnItsStandardInput) {
  install(*platform::make_printer("queue:office", stand_in("lp", 0).string() + " -o raw"));
  winlib::print_page_at(1, 1, "Page one");
  EXPECT_EQ(winlib::send_print_page(), 0);
  winlib::print_page_at(1, 1, "Page two");
  EXPECT_EQ(winlib::send_print_page(), 0);
  uninstall();
  EXPECT_EQ(job(0, "args"), "-o\nraw\n-d\noffice\n");
  EXPECT_EQ(job(0, "bytes"), page_stream_with("Page one"));
  EXPECT_EQ(job(1, "bytes"), page_stream_with("Page two"));
  EXPECT_FALSE(fs::exists(dir_ / "job-2.args"));
}

TEST_F(PrinterDevices, CharactersAreOneJobUntilTheWindowSystemStops) {
  install(*platform::make_printer("queue", stand_in("lp", 0).string()));
  for (const char c : std::string("abc")) EXPECT_EQ(winlib::send_printer_char(c), 0);
  winlib::end_window();
  // The job goes as soon as the window system stops; its command ends on
  // its own.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (job(0, "bytes") != "abc" && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(job(0, "bytes"), "abc");
  EXPECT_EQ(job(0, "args"), "\n");  // no arguments: no queue named
  std::array<char, 4> drive{};
  ASSERT_EQ(winlib::init_window(3, 3, 2, drive.data(), 1), 0);  // for TearDown
}

struct QueueFailureRow {
  const char* name;
  int exit_status;
  bool reads;
};
void PrintTo(const QueueFailureRow& row, std::ostream* os) { *os << row.name; }

class QueueFailures : public PrinterDevices,
                      public ::testing::WithParamInterface<QueueFailureRow> {};

// A job the queue refused shows as an I/O error at the next character;
// that one is not sent, and the one after it starts a new job.
TEST_P(QueueFailures, ShowAsIoErrorAtTheNextCharacter) {
  const QueueFailureRow& row = GetParam();
  install(*platform::make_printer("queue", stand_in("lp", row.exit_status, row.reads).string()));
  const std::int16_t page = winlib::send_print_page();
  // A command that reads nothing may be gone before the page is through.
  if (row.reads) {
    EXPECT_EQ(page, 0);
  }
  EXPECT_TRUE(page == 0 || page == status::io_error) << page;
  if (page == 0) {
    EXPECT_EQ(winlib::send_printer_char('x'), status::io_error);
  }
  // The failed command has been waited for by now. The next job runs a
  // command that reads and succeeds: a failing one that reads nothing could
  // be gone before its first byte is written, however fast the test is.
  fs::rename(stand_in("lp-next", 0), dir_ / "lp");
  EXPECT_EQ(winlib::send_printer_char('y'), 0);
  uninstall();
  EXPECT_EQ(job(1, "bytes"), "y");
  EXPECT_FALSE(fs::exists(dir_ / "job-2.args"));
}

INSTANTIATE_TEST_SUITE_P(Rows, QueueFailures,
                         ::testing::Values(QueueFailureRow{"job refused", 1, true},
                                           QueueFailureRow{"queue stopped", 2, false}));

// A print command that never finishes keeps the next job waiting, but only
// as long as the poll limit: the character after the page times out. (The
// stand-in runs until the test lets it go.)
TEST_F(PrinterDevices, PrintCommandThatDoesNotFinishTimesOut) {
  const fs::path stop = dir_ / "stop";
  install(std::make_unique<platform::QueuePrinter>(
      std::vector<std::string>{"/bin/sh", "-c",
                               "while [ ! -e '" + stop.string() + "' ]; do sleep 0.05; done"},
      platform::BusyPacing{1000, std::chrono::microseconds(500)}));
  EXPECT_EQ(winlib::send_print_page(), 0);  // the page fits the pipe
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = cpu_seconds();
  EXPECT_EQ(winlib::send_printer_char('x'), 3);
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  EXPECT_LT(wall.count(), 60.0);
  EXPECT_LT(cpu_seconds() - cpu_start, 0.5 * wall.count());
  std::ofstream(stop).flush();
}

TEST_F(PrinterDevices, PrintCommandThatCannotStartIsAnIoError) {
  install(*platform::make_printer("queue", (dir_ / "no-such-lp").string()));
  EXPECT_EQ(winlib::send_printer_char('x'), status::io_error);
  EXPECT_EQ(winlib::send_print_page(), status::io_error);
}

}  // namespace
