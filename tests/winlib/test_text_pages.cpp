// Text pages in MENUTEMP.DAT and in page files, shown inside a window.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/winlib/library_fixture.h"
#include "winlib/library_state.h"
#include "winlib/window_manager.h"

namespace {

namespace fs = std::filesystem;
using winlib_test::StartedLibrary;

// A 2000-byte text page holding text, then zeros.
std::string page_of(const std::string& text) {
  std::string page = text;
  page.resize(2000, '\0');
  return page;
}

class TextPages : public StartedLibrary {
 protected:
  // A window whose rows are top .. bottom, columns 10 .. 60, over dots.
  void window_rows(int top, int bottom) {
    for (int y = 1; y <= 25; ++y) {
      for (int x = 1; x <= 80; ++x) console().put_cell(x, y, '.', 0x07);
    }
    ASSERT_EQ(winlib::open_window(1, 10, static_cast<std::int16_t>(top), 60,
                                  static_cast<std::int16_t>(bottom), 1, 0, 14, 1, 1, 0, 0, 0, ' '),
              0);
  }
  // Row y of the text window from column x, up to the frame, blanks cut.
  std::string text_at(int x, int y) const {
    const platform::Rect w = platform::console().window();
    std::string row;
    for (int c = w.left + x - 1; c < w.right; ++c) row += static_cast<char>(platform::console().char_at(c, w.top + y - 1));
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
  }
  std::string menutemp_page(int n) { return machine().read_file('A', "menutemp.dat").substr(n * 2000, 2000); }
  void store_page(int n, const std::string& text) {
    std::string file = machine().read_file('A', "menutemp.dat");
    file.replace(n * 2000, 2000, page_of(text));
    machine().write_file('A', "menutemp.dat", file);
  }
};

TEST_F(TextPages, FormatStoresTheTextsEachWithACarriageReturn) {
  ASSERT_EQ(winlib::format_page(0, 3, "One", "Two", "Three"), 0);
  EXPECT_EQ(menutemp_page(0), page_of("One\rTwo\rThree\r"));
  ASSERT_EQ(winlib::format_page(2, 0), 0);
  EXPECT_EQ(menutemp_page(2), page_of(""));
  EXPECT_EQ(menutemp_page(1), page_of("")) << "another page was written";

  window_rows(5, 12);
  ASSERT_EQ(winlib::show_page(0, 3, 2), 0);
  EXPECT_EQ(text_at(3, 2), "One");
  EXPECT_EQ(text_at(3, 3), "Two");
  EXPECT_EQ(text_at(3, 4), "Three");
  EXPECT_EQ(text_at(2, 5), "");
  EXPECT_EQ(console().char_at(11, 6), ' ');
  EXPECT_EQ(console().char_at(12, 6), 'O') << "column 3 of the window is absolute column 12";
}

// Texts of more than 1999 characters in all are cut so that the page keeps
// its NUL.
TEST_F(TextPages, FormatCutsAnOverlongPageAndKeepsItsNul) {
  const std::string long_text(1500, 'a');
  ASSERT_EQ(winlib::format_page(1, 3, long_text.c_str(), long_text.c_str(), "tail"), 0);
  const std::string page = menutemp_page(1);
  EXPECT_EQ(page.substr(0, 1501), long_text + "\r");
  EXPECT_EQ(page.substr(1501, 498), std::string(498, 'a'));
  EXPECT_EQ(page[1999], '\0');

  // A null text counts as an empty one.
  ASSERT_EQ(winlib::format_page(0, 3, "x", nullptr, "y"), 0);
  EXPECT_EQ(menutemp_page(0), page_of("x\r\ry\r"));
}

struct ShowCase {
  const char* name;
  std::string page;
  int top, bottom;  // the window's rows
  std::vector<std::string> rows;  // text window rows 2, 3, ... from column 3
};

// Before the window system starts (or after it stopped) there is no work
// image and no MENUTEMP.DAT: the page routines refuse with EINVAL.
TEST_F(TextPages, PageRoutinesRefuseWhileTheWindowSystemIsStopped) {
  winlib::end_window();
  const struct {
    const char* name;
    std::int16_t (*call)();
  } rows[] = {
      {"write_page", [] { return winlib::write_page(0); }},
      {"read_page", [] { return winlib::read_page(0); }},
      {"format_page", [] { return winlib::format_page(0, 1, "text"); }},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.call(), EINVAL) << row.name;
    EXPECT_EQ(winlib::io_error(), EINVAL) << row.name;
  }
}

TEST_F(TextPages, ShowWritesOneLineARowWithinTheWindow) {
  std::string eight;
  for (int i = 1; i <= 8; ++i) eight += "line " + std::to_string(i) + "\r";
  const ShowCase cases[] = {
      {"eight lines in rows 5-10 show four", eight, 5, 10,
       {"line 1", "line 2", "line 3", "line 4"}},
      {"an empty line between two shows none", "first\r\rsecond\r", 5, 12,
       {"first", "second", ""}},
      {"runs of carriage returns, also at the start", "\r\r\ra\r\r\rb", 5, 12, {"a", "b", ""}},
      {"a window of three rows still shows the first line", "only\rnot\r", 5, 7, {"only"}},
      {"an empty page", "", 5, 12, {""}},
  };
  for (const ShowCase& c : cases) {
    SCOPED_TRACE(c.name);
    store_page(2, c.page);
    window_rows(c.top, c.bottom);
    ASSERT_EQ(winlib::show_page(2, 3, 2), 0);
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(text_at(3, 2 + static_cast<int>(i)), c.rows[i]) << "row " << 2 + i;
    }
    EXPECT_EQ(console().char_at(40, c.bottom + 1), '.') << "below the window";
    EXPECT_EQ(console().char_at(11, c.bottom), 0xC4) << "the frame's bottom row";
    ASSERT_EQ(winlib::close_window(1), 0);
  }
}

// A page whose 2000 bytes hold no NUL is shown from those bytes alone.
TEST_F(TextPages, APageWithoutNulEndsAtItsLastByte) {
  std::string full(2000, 'q');
  full[10] = '\r';
  store_page(1, full);
  std::string file = machine().read_file('A', "menutemp.dat");
  file.replace(4000, 2000, std::string(2000, 'Z'));  // the next page, right after
  machine().write_file('A', "menutemp.dat", file);
  window_rows(1, 25);
  ASSERT_EQ(winlib::show_page(1, 3, 2), 0);
  for (int y = 1; y <= 25; ++y) EXPECT_EQ(console().row_text(y).find('Z'), std::string::npos) << y;
}

TEST_F(TextPages, FailuresLeaveTheScreenAlone) {
  window_rows(5, 12);
  const platform::ScreenImage shown = screen();
  EXPECT_EQ(winlib::show_page(3, 3, 2), -1) << "page past the end";
  EXPECT_EQ(winlib::show_page(-1, 3, 2), EINVAL);
  fs::resize_file(machine().dir('A') / "menutemp.dat", 2500);
  EXPECT_EQ(winlib::show_page(1, 3, 2), -1) << "truncated page";
  fs::remove(machine().dir('A') / "menutemp.dat");
  EXPECT_EQ(winlib::show_page(0, 3, 2), ENOENT);
  EXPECT_EQ(winlib::write_page(0), ENOENT);
  EXPECT_EQ(winlib::format_page(0, 1, "x"), ENOENT);
  EXPECT_EQ(screen(), shown);
}

TEST_F(TextPages, PageFilesShowFromRowTwoDownToTheWindowsLastRow) {
  std::string thirty;
  for (int i = 1; i <= 30; ++i) thirty += "entry " + std::to_string(i) + "\r";
  machine().write_file('A', "HELP.PGS", page_of("page zero\r") + page_of(thirty));
  window_rows(5, 12);  // eight rows: lines go to rows 2-8
  ASSERT_EQ(winlib::show_page_file(1, "HELP.PGS"), 0);
  // Row 8 is the frame's bottom row, still inside the text window.
  for (int i = 0; i < 7; ++i) {
    const std::string entry = "entry " + std::to_string(i + 1);
    EXPECT_EQ(text_at(3, 2 + i).substr(0, entry.size()), entry) << i;
  }
  for (int x = 1; x <= 80; ++x) {
    for (int y = 13; y <= 25; ++y) ASSERT_EQ(console().char_at(x, y), '.') << x << "," << y;
  }
  EXPECT_EQ(console().char_at(40, 4), '.');

  const platform::ScreenImage shown = screen();
  EXPECT_EQ(winlib::show_page_file(2, "HELP.PGS"), -1) << "4000 bytes hold no page 2";
  machine().write_file('A', "CUT.PGS", std::string(3000, 'c'));
  EXPECT_EQ(winlib::show_page_file(1, "CUT.PGS"), -1);
  EXPECT_EQ(winlib::show_page_file(0, "NONE.PGS"), ENOENT);
  EXPECT_EQ(screen(), shown);

  fs::permissions(machine().dir('A') / "HELP.PGS", fs::perms::owner_read);
  EXPECT_EQ(winlib::show_page_file(0, "HELP.PGS"), 0) << "a read-only page file";
  EXPECT_EQ(text_at(3, 2), "page zero");
}

TEST_F(TextPages, LoadedFilesReplaceTheSwapFilesOfTheCurrentDirectory) {
  machine().write_file('C', "MSG.PGS", page_of("loaded one\r") + page_of("loaded two\r"));
  ASSERT_EQ(winlib::load_page_file("C:\\MSG.PGS"), 0);
  window_rows(5, 12);
  ASSERT_EQ(winlib::show_page(1, 3, 2), 0);
  EXPECT_EQ(text_at(3, 2), "loaded two");

  const std::string win_dat = machine().read_file('A', "win.dat");
  EXPECT_EQ(winlib::load_window_file("C:\\NONE.WIN"), ENOENT);
  EXPECT_EQ(machine().read_file('A', "win.dat"), win_dat);
  machine().write_file('C', "SAVED.WIN", win_dat);
  EXPECT_EQ(winlib::load_window_file("C:\\SAVED.WIN"), 0);
  EXPECT_EQ(machine().read_file('A', "win.dat"), win_dat);
}

}  // namespace
