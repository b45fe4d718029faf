// The reader's pieces on a headless machine: which files are documents, and
// how a document becomes print pages.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "reader/document_reader.h"
#include "tests/support/child_run.h"
#include "tests/support/device_doubles.h"
#include "tests/winlib/library_fixture.h"

namespace {

namespace fs = std::filesystem;
using Pages = std::vector<std::vector<std::string>>;

// What send_print_page makes of pages: CR, lines of 80 with LF CR between
// them, LF CR at the end.
std::string stream_of(const Pages& pages) {
  std::string s;
  for (const auto& page : pages) {
    s += "\r";
    for (std::size_t i = 0; i < page.size(); ++i) {
      if (i > 0) s += "\n\r";
      s += page[i] + std::string(80 - page[i].size(), ' ');
    }
    s += "\n\r";
  }
  return s;
}

std::vector<std::string> numbered(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

class ReaderPieces : public winlib_test::StartedLibrary {
 protected:
  void SetUp() override {
    StartedLibrary::SetUp();
    auto p = std::make_unique<testing_support::ScriptedPrinter>();
    printer = p.get();
    devices = std::make_unique<testing_support::InstalledDevices>(
        std::move(p), std::make_unique<testing_support::ToneRecorder>());
  }
  void TearDown() override {
    devices.reset();
    StartedLibrary::TearDown();
  }
  testing_support::ScriptedPrinter* printer = nullptr;
  std::unique_ptr<testing_support::InstalledDevices> devices;
};

struct PrintRow {
  const char* name;
  std::string text;
  Pages pages;
};

TEST_F(ReaderPieces, DocumentsBecomePrintPages) {
  const std::vector<std::string> sixty = numbered(60);
  const PrintRow rows[] = {
      {"CR LF and LF line ends", "one\r\ntwo\nthree", {{"one", "two", "three"}}},
      {"61 lines make two pages", joined(numbered(61)), {sixty, {"line 61"}}},
      {"form feed starts a page", "a\fb\r\n", {{"a"}, {"b"}}},
      {"an 80-character line and its line end make one line",
       std::string(80, 'w') + "\r\nnext\r\n", {{std::string(80, 'w'), "next"}}},
      {"a longer line goes on on the next", std::string(83, 'v') + "\n",
       {{std::string(80, 'v'), "vvv"}}},
      {"tab to column 9, control characters left out", "\x01" "a\tb\n",
       {{"a       b"}}},
      {"empty document sends nothing", "", {}},
  };
  for (const PrintRow& row : rows) {
    printer->taken.clear();
    machine().write_file('A', "DOC.TXT", row.text);
    EXPECT_EQ(reader::print_document("DOC.TXT"), 0) << row.name;
    EXPECT_EQ(printer->taken, stream_of(row.pages)) << row.name;
  }
}

TEST_F(ReaderPieces, MissingDocumentAndStuckPrinterAreReported) {
  EXPECT_EQ(reader::print_document("NONE.TXT"), ENOENT);
  EXPECT_EQ(printer->taken, "");
  machine().write_file('A', "DOC.TXT", "text\r\n");
  // The CR goes, then the printer reports an I/O error: the page stops there.
  printer->print_answers = {platform::printer_status::ready, platform::printer_status::io_error};
  EXPECT_EQ(reader::print_document("DOC.TXT"), platform::printer_status::io_error);
  EXPECT_EQ(printer->taken, "\r");
}

// A document of 4 GiB of zeros (a sparse file): nothing to print, a long
// read. SIGTERM ends the run within a second; a Ctrl+C stops the print as
// Esc does, and the next print is not stopped by it.
TEST_F(ReaderPieces, ALongDocumentStaysInTheUsersHands) {
  const fs::path huge = machine().dir('A') / "HUGE.TXT";
  std::ofstream(huge).flush();
  fs::resize_file(huge, std::uintmax_t{4} << 30);
  const auto [run, took] = testing_support::run_terminated_at_work([&] {
    platform::install_ending_handlers();
    testing_support::say_ready();
    std::_Exit(reader::print_document("HUGE.TXT") == 0 ? 0 : 1);
  });
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.output;
  EXPECT_LT(took, std::chrono::seconds(1));

  bool typed = true;
  platform::set_long_work_hook([&] { return std::exchange(typed, false); }, 0);
  EXPECT_EQ(reader::print_document("HUGE.TXT"), platform::key::esc);
  machine().write_file('A', "DOC.TXT", "text\r\n");
  EXPECT_EQ(reader::print_document("DOC.TXT"), 0);
  EXPECT_EQ(printer->taken, stream_of({{"text"}}));
  platform::set_long_work_hook({});
}

TEST_F(ReaderPieces, ProgramsScreensAndSwapFilesAreNoDocuments) {
  for (const char* name : {"MANUAL.TXT", "NOTES", "docmenu", "tindera.exe", "tindera.scr",
                           "READER.LOG", "SETUP.BAT", "install.sys"}) {
    machine().write_file('A', name, "x");
  }
  // The window system's own swap files lie in the current directory too.
  EXPECT_EQ(reader::list_documents(), (std::vector<std::string>{"MANUAL.TXT", "NOTES"}));
}

}  // namespace
