// Printer output against a printer whose status the test scripts: the byte
// stream of a page, Esc and other keys between characters, the status bits
// that stop a character, and the poll limit.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/console/keyboard.h"
#include "platform/machine/machine.h"
#include "tests/support/device_doubles.h"
#include "tests/winlib/library_fixture.h"
#include "winlib/files_and_devices.h"
#include "winlib/library_state.h"

namespace {

using testing_support::ScriptedPrinter;
namespace status = platform::printer_status;

class PrinterOutput : public winlib_test::StartedLibrary {
 protected:
  void SetUp() override {
    StartedLibrary::SetUp();
    auto p = std::make_unique<ScriptedPrinter>();
    printer_ = p.get();
    devices_ = std::make_unique<testing_support::InstalledDevices>(
        std::move(p), std::make_unique<testing_support::ToneRecorder>());
  }
  void TearDown() override {
    devices_.reset();
    StartedLibrary::TearDown();
  }
  ScriptedPrinter& printer() { return *printer_; }

 private:
  ScriptedPrinter* printer_ = nullptr;
  std::unique_ptr<testing_support::InstalledDevices> devices_;
};

// The stream of a page of `lines` full lines of spaces.
std::string blank_page_stream(int lines) {
  std::string s = "\r";
  for (int i = 0; i < lines; ++i) {
    if (i > 0) s += "\n\r";
    s += std::string(80, ' ');
  }
  return s + "\n\r";
}

TEST_F(PrinterOutput, ClearedPageIsSixtyLinesBetweenLineBreaks) {
  EXPECT_EQ(winlib::send_print_page(), 0);
  EXPECT_EQ(printer().taken, blank_page_stream(60));
  EXPECT_EQ(printer().taken.size(), 1u + 60 * 80 + 59 * 2 + 2);
  EXPECT_GE(printer().jobs_ended, 1);
  EXPECT_EQ(winlib::io_error(), 0);
}

TEST_F(PrinterOutput, NulAtByte160SendsTwoLines) {
  winlib::print_page_at(1, 1, "Hello");
  winlib::put_page_char(1, 3, 0);  // byte 160
  EXPECT_EQ(winlib::send_print_page(), 0);
  std::string expected = blank_page_stream(2);
  expected.replace(1, 5, "Hello");
  EXPECT_EQ(printer().taken, expected);
}

TEST_F(PrinterOutput, EscDuringThePageEndsItAfterTheCharacterBeingSent) {
  printer().on_byte = [&](std::size_t n) {
    if (n == 10) machine().keys().push(platform::key::esc);
  };
  EXPECT_EQ(winlib::send_print_page(), 0x011B);
  EXPECT_EQ(printer().taken, "\r" + std::string(9, ' '));
  EXPECT_EQ(machine().keys().left(), 0u);
  // A stopped page is not resumed: the next one starts again at byte 0.
  printer().on_byte = nullptr;
  printer().taken.clear();
  EXPECT_EQ(winlib::send_print_page(), 0);
  EXPECT_EQ(printer().taken, blank_page_stream(60));
}

TEST_F(PrinterOutput, OtherKeyIsConsumedAndThePageGoesOn) {
  printer().on_byte = [&](std::size_t n) {
    if (n == 10) machine().keys().push(0x1E61);  // a
  };
  EXPECT_EQ(winlib::send_print_page(), 0);
  EXPECT_EQ(printer().taken, blank_page_stream(60));
  EXPECT_EQ(machine().keys().left(), 0u);
}

TEST_F(PrinterOutput, PrinterFailingInThePageStopsItWithItsStatus) {
  printer().on_byte = [&](std::size_t n) {
    if (n == 100) printer().status_answers = {status::busy, status::out_of_paper | status::selected};
  };
  EXPECT_EQ(winlib::send_print_page(), status::out_of_paper | status::selected);
  EXPECT_EQ(printer().taken.size(), 100u);
}

struct CharRow {
  const char* name;
  std::deque<std::uint8_t> status_answers;
  std::deque<std::uint8_t> print_answers;
  int result;
  bool taken;
  std::uint64_t status_requests;
  std::uint64_t print_requests;
};
void PrintTo(const CharRow& row, std::ostream* os) { *os << row.name; }

class PrinterChar : public PrinterOutput, public ::testing::WithParamInterface<CharRow> {};

TEST_P(PrinterChar, SendsOrReportsTheStatus) {
  const CharRow& row = GetParam();
  printer().status_answers = row.status_answers;
  printer().print_answers = row.print_answers;
  EXPECT_EQ(winlib::send_printer_char(0x141), row.result);  // low byte 'A'
  EXPECT_EQ(printer().taken, row.taken ? "A" : "");
  EXPECT_EQ(printer().status_requests, row.status_requests);
  EXPECT_EQ(printer().print_requests, row.print_requests);
  EXPECT_EQ(winlib::io_error(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PrinterChar,
    ::testing::Values(
        CharRow{"ready", {}, {}, 0, true, 1, 1},
        CharRow{"busy twice", {status::busy, status::busy}, {}, 0, true, 3, 1},
        CharRow{"out of paper on the status request", {0x30}, {}, 0x30, false, 1, 0},
        CharRow{"I/O error", {status::io_error}, {}, status::io_error, false, 1, 0},
        CharRow{"time-out", {status::time_out}, {}, status::time_out, false, 1, 0},
        CharRow{"error bits pass while not busy",
                {status::ready | status::out_of_paper}, {}, 0, true, 1, 1},
        CharRow{"not taken then taken", {}, {status::not_busy, status::not_taken}, 0, true, 1, 3},
        CharRow{"out of paper on the print request", {}, {status::out_of_paper}, 0x20, false, 1,
                1}));

class SlowPrinter : public ScriptedPrinter {
 public:
  explicit SlowPrinter(std::uint8_t status_answer, std::uint8_t print_answer)
      : status_answer_(status_answer), print_answer_(print_answer) {}
  std::uint8_t status() override {
    ++status_requests;
    return status_answer_;
  }
  std::uint8_t print(std::uint8_t) override {
    ++print_requests;
    return print_answer_;
  }

 private:
  std::uint8_t status_answer_;
  std::uint8_t print_answer_;
};

TEST_F(PrinterOutput, PrinterThatStaysBusyTimesOutAfterTenMillionPolls) {
  struct Row {
    const char* name;
    std::uint8_t status;
    std::uint8_t print;
    std::uint64_t status_requests;
    std::uint64_t print_requests;
  };
  for (const Row& row : {Row{"busy", status::busy, status::ready, 10'000'001, 0},
                         Row{"never selected", status::ready, status::not_busy, 1, 10'000'001}}) {
    SCOPED_TRACE(row.name);
    auto slow = std::make_unique<SlowPrinter>(row.status, row.print);
    SlowPrinter* p = slow.get();
    testing_support::InstalledDevices installed(std::move(slow), nullptr);
    EXPECT_EQ(winlib::send_printer_char('x'), 3);
    EXPECT_EQ(winlib::io_error(), 3);
    EXPECT_EQ(p->status_requests, row.status_requests);
    EXPECT_EQ(p->print_requests, row.print_requests);
  }
}

TEST_F(PrinterOutput, PageIsAJobOfItsOwn) {
  EXPECT_EQ(winlib::send_printer_char('x'), 0);
  EXPECT_EQ(printer().jobs_ended, 0);
  EXPECT_EQ(winlib::send_print_page(), 0);
  // One end before the page for the character, one after the page.
  EXPECT_EQ(printer().jobs_ended, 2);
}

}  // namespace

namespace {

// PRN in the file layer writes through the same printer.
TEST_F(PrinterOutput, DosDevicePrnWritesToThePrinter) {
  for (const char* name : {"PRN", "C:\\LPT1.TXT"}) {
    SCOPED_TRACE(name);
    printer().taken.clear();
    std::FILE* f = platform::dos().open(name, "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fputs("Hello\r\n", f), 1);
    const int jobs = printer().jobs_ended;
    EXPECT_EQ(std::fclose(f), 0);
    EXPECT_EQ(printer().taken, "Hello\r\n");
    EXPECT_EQ(printer().jobs_ended, jobs + 1) << "closing the device ends the job";
  }
  printer().print_answers = {status::out_of_paper};
  std::FILE* f = platform::dos().open("PRN", "wb");
  ASSERT_NE(f, nullptr);
  // The device is unbuffered: the write itself fails.
  EXPECT_EQ(std::fputs("Lost", f), EOF);
  EXPECT_NE(std::ferror(f), 0);
  std::fclose(f);
  EXPECT_EQ(printer().taken, "Hello\r\n");
}

}  // namespace
