// The documentation reader run by docmenu on a pseudo-terminal under a
// terminal emulator: the list of documents, a document paged in the viewer,
// one printed to a file printer (its bytes checked), Esc back to the menu.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"
#include "tests/support/vterm_terminal.h"

namespace {

namespace fs = std::filesystem;
using testing_support::VtermTerminal;

// A print line: the text padded with blanks to 80 characters.
std::string line80(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

class ReaderOnTerminal : public ::testing::Test {
 protected:
  testing_support::TempTree tree{"reader-term"};
  fs::path root = tree.root();
  fs::path docs = root / "A" / "DOCS";
  fs::path printer = root / "printer.out";
  VtermTerminal term{25, 80};

  void SetUp() override {
    fs::create_directories(docs.parent_path());
    fs::copy(testing_support::build_path("examples/docs"), docs, fs::copy_options::recursive);
    // A tab, a line of 85 characters that goes on on the next print line,
    // a control character left out, CR LF and LF line ends.
    std::ofstream(docs / "PRINTME.TXT", std::ios::binary)
        << "Print test\r\n\tTabbed\x07\n" << std::string(85, 'x') << "\r\n";
  }
  void TearDown() override {
    term.kill(SIGKILL);
    term.wait_for_exit();
  }
  bool row_shows(int row, const std::string& text) {
    return term.wait_until([&] { return term.row_text(row).find(text) != std::string::npos; });
  }
  bool list_shown() {
    return term.wait_until([&] {
      return term.screen_text().find("Enter read  P print  Esc back") != std::string::npos &&
             term.screen_text().find("3) PRINTME.TXT") != std::string::npos;
    });
  }
};

TEST_F(ReaderOnTerminal, DocumentPagedPrintedAndEscBackToTheMenu) {
  std::string error;
  ASSERT_TRUE(term.start(docs / "docmenu", {},
                         {{"WINLIB_DRIVES", "A=" + (root / "A").string()},
                          {"WINLIB_PRINTER", "file:" + printer.string()}},
                         docs, &error))
      << error;
  ASSERT_TRUE(row_shows(9, "Choice ?")) << term.screen_text();
  term.send("\r");  // 1) Read/Print Docs.

  ASSERT_TRUE(list_shown()) << term.screen_text();
  EXPECT_NE(term.screen_text().find("1) MANUAL.TXT"), std::string::npos);
  EXPECT_NE(term.screen_text().find("2) NOTES.TXT"), std::string::npos);
  EXPECT_EQ(term.screen_text().find("tindera"), std::string::npos) << "programs are no documents";

  // MANUAL.TXT in the viewer, a page on with PgDn.
  term.send("\r");
  ASSERT_TRUE(row_shows(1, " MANUAL.TXT ")) << term.screen_text();
  ASSERT_TRUE(row_shows(2, "DEMO SUITE 2.1 - USER MANUAL")) << term.screen_text();
  EXPECT_NE(term.row_text(25).find("PgUp/PgDn/Home/End ESC"), std::string::npos);
  term.send("\x1b[6~");
  ASSERT_TRUE(term.wait_until([&] {
    return term.screen_text().find("8. When something goes wrong") != std::string::npos &&
           term.screen_text().find("USER MANUAL") == std::string::npos;
  })) << term.screen_text();
  term.send("\x1b");
  ASSERT_TRUE(list_shown()) << term.screen_text();

  // PRINTME.TXT to the printer.
  term.send("3p");
  const std::string expected = "\r" + line80("Print test") + "\n\r" + line80("        Tabbed") +
                               "\n\r" + std::string(80, 'x') + "\n\r" + line80("xxxxx") + "\n\r";
  ASSERT_TRUE(term.wait_until([&] {
    return testing_support::read_text(printer).size() >= expected.size() &&
           term.screen_text().find("Printing") == std::string::npos;
  })) << term.screen_text();
  EXPECT_EQ(testing_support::read_text(printer), expected);
  ASSERT_TRUE(list_shown()) << term.screen_text();

  // Esc ends the reader; the menu comes back and 2 ends docmenu.
  term.send("\x1b");
  ASSERT_TRUE(row_shows(6, "1) Read/Print Docs.")) << term.screen_text();
  ASSERT_TRUE(row_shows(9, "Choice ?")) << term.screen_text();
  term.send("2\r");
  const auto status = term.wait_for_exit();
  ASSERT_TRUE(status.has_value()) << term.screen_text();
  EXPECT_EQ(*status, 0);
  EXPECT_FALSE(testing_support::swap_file_below(docs));
}

}  // namespace
