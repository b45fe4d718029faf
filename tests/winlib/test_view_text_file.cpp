// The text viewer on the headless screen: the pages of both modes after each
// key, cell by cell, and the ways a file can fail under it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "tests/support/watched_keys.h"
#include "tests/winlib/library_fixture.h"
#include "winlib/files_and_devices.h"
#include "winlib/text_viewer.h"
#include "winlib/window_manager.h"

namespace {

namespace fs = std::filesystem;
using winlib_test::StartedLibrary;

using Page = std::vector<std::string>;

// The text of line n of a numbered file: "Line n", or with lines that end
// in the letter r, "Colour n is a colour".
std::string line_text(int n, bool ends_in_r) {
  return ends_in_r ? "Colour " + std::to_string(n) + " is a colour" : "Line " + std::to_string(n);
}

// Lines first .. last of a numbered file as the rows of a page.
Page lines(int first, int last, bool empty_first_row = false, bool ends_in_r = false) {
  Page page;
  if (empty_first_row) page.emplace_back();
  for (int n = first; n <= last; ++n) page.push_back(line_text(n, ends_in_r));
  return page;
}

std::string numbered_file(int count, const std::string& line_end, bool ends_in_r = false) {
  std::string text;
  for (int n = 1; n <= count; ++n) text += line_text(n, ends_in_r) + line_end;
  return text;
}

class ViewTextFile : public StartedLibrary {
 protected:
  // The text area of the current window, row by row, each cut of its
  // trailing blanks (a NUL cell counts as blank); empty rows at the end
  // dropped.
  static Page text_area() {
    const platform::Rect w = platform::console().window();
    Page page;
    for (int y = w.top + 1; y <= w.bottom - 1; ++y) {
      std::string row;
      for (int x = w.left + 2; x <= w.right - 2; ++x) {
        const std::uint8_t c = platform::console().char_at(x, y);
        row += c == 0 ? ' ' : static_cast<char>(c);
      }
      row.erase(row.find_last_not_of(' ') + 1);
      page.push_back(row);
    }
    while (!page.empty() && page.back().empty()) page.pop_back();
    return page;
  }

  // Runs the viewer over keys, noting the text area each time a key is read.
  std::int16_t view(const std::string& name, std::int16_t wrap, const std::string& keys,
                    std::vector<Page>& pages, std::function<void(std::size_t)> before_key = {},
                    std::int64_t offset = 0) {
    std::vector<std::uint16_t> codes;
    const auto parsed = platform::parse_key_script(keys);
    EXPECT_TRUE(parsed) << parsed.error;
    codes = parsed.value;
    platform::keyboard().set_source(std::make_unique<testing_support::WatchedKeys>(
        codes, [&pages, before_key](std::size_t k) {
          pages.push_back(text_area());
          if (before_key) before_key(k);
        }));
    return winlib::view_text_file_at(name.c_str(), wrap, offset);
  }

  void full_screen_window() {
    winlib::draw_window(1, 1, 80, 25, 1, 0, 14, 1, 1, 0, 0, 0, 0);
  }
};

struct PagingCase {
  const char* name;
  std::string file;
  std::int16_t wrap;
  const char* keys;
  std::vector<Page> pages;  // the text area at each key read
  std::int64_t offset = 0;  // where the first page begins
};

TEST_F(ViewTextFile, PagesOfBothModes) {
  const std::string line76(76, 'x');
  std::string long_line;
  for (int i = 0; i < 100; ++i) long_line += static_cast<char>('a' + i % 26);
  // Cut mode, PgUp from a page 2000 bytes or more into the file, where the
  // line feed that ends the line before the 23 lines to show is the first
  // byte of the block scanned: 35 bytes of short lines, the 2000-byte block
  // (that line feed, then 23 long lines of 1999 bytes in all), the page.
  std::string block = "\n";
  Page block_lines;
  for (int n = 1; n <= 23; ++n) {
    std::string text = "Long " + std::to_string(n) + " ";
    text.resize(n < 23 ? 86 : 84, 'x');
    block += text + "\n";
    block_lines.push_back(text.substr(0, 76));
  }
  ASSERT_EQ(block.size(), 2000u);
  const std::string before_block = numbered_file(5, "\n");
  const std::vector<PagingCase> cases = {
      {"wrap, CR LF: 1-23, 24-46, 47-69 and back", numbered_file(100, "\r\n"), 1,
       "PgDn PgDn PgUp PgUp PgUp Esc",
       {lines(1, 23), lines(24, 46), lines(47, 69), lines(25, 46, true), lines(2, 23, true),
        lines(1, 23)}},
      {"cut, CR LF: PgUp gives 24-46 exactly, then 1-23", numbered_file(100, "\r\n"), 0,
       "PgDn PgDn PgUp PgUp Esc",
       {lines(1, 23), lines(24, 46), lines(47, 69), lines(24, 46), lines(1, 23)}},
      {"cut, LF alone: the same pages", numbered_file(100, "\n"), 0, "PgDn PgDn PgUp PgUp Esc",
       {lines(1, 23), lines(24, 46), lines(47, 69), lines(24, 46), lines(1, 23)}},
      {"cut, LF alone, lines ending in r", numbered_file(100, "\n", true), 0,
       "PgDn PgDn PgUp Esc",
       {lines(1, 23, false, true), lines(24, 46, false, true), lines(47, 69, false, true),
        lines(24, 46, false, true)}},
      {"wrap, LF alone, lines ending in r", numbered_file(100, "\n", true), 1,
       "PgDn PgDn PgUp Esc",
       {lines(1, 23, false, true), lines(24, 46, false, true), lines(47, 69, false, true),
        lines(25, 46, true, true)}},
      {"wrap: 76 characters and their line feed take two rows", line76 + "\nnext\n", 1, "Esc",
       {{line76, "", "next"}}},
      {"wrap: 75 characters take one row", std::string(75, 'y') + "\nnext\n", 1, "Esc",
       {{std::string(75, 'y'), "next"}}},
      {"wrap: a long line goes on on the next row", long_line + "\nend\n", 1, "Esc",
       {{long_line.substr(0, 76), long_line.substr(76), "end"}}},
      {"cut: a long line shows W - 4 characters", long_line + "\r\nend\r\n", 0, "Esc",
       {{long_line.substr(0, 76), "end"}}},
      {"empty file", "", 1, "PgUp PgDn Esc", {{}, {}, {}}},
      {"first page: PgUp draws it again", numbered_file(40, "\r\n"), 1, "PgUp Esc",
       {lines(1, 23), lines(1, 23)}},
      {"last page: PgDn draws it again", numbered_file(30, "\r\n"), 1, "PgDn PgDn Esc",
       {lines(1, 23), lines(24, 30), lines(24, 30)}},
      {"a NUL ends the page and paging never passes it",
       std::string("one\ntwo\n\0three\n", 15) + numbered_file(400, "\n"), 1, "PgDn PgDn Esc",
       {{"one", "two"}, {}, {}}},
      {"a NUL in the file's last block: PgDn draws the same page",
       std::string("one\ntwo\n\0three\n", 15) + numbered_file(40, "\n"), 1, "PgDn Esc",
       {{"one", "two"}, {"one", "two"}}},
      {"CR alone is skipped", "a\rb\rc\n", 0, "Esc", {{"abc"}}},
      {"cut: a line feed first in the scanned block ends the line before the page",
       before_block + block + numbered_file(30, "\n"), 0, "PgUp Esc",
       {lines(1, 23), block_lines},
       static_cast<std::int64_t>(before_block.size() + block.size())},
      {"wrap: End shows the page that ends with the file, Home the first",
       numbered_file(100, "\r\n"), 1, "End Home Esc",
       {lines(1, 23), lines(79, 100, true), lines(1, 23)}},
      {"cut: End shows the last 23 lines exactly, Home the first",
       numbered_file(100, "\r\n"), 0, "End Home Esc",
       {lines(1, 23), lines(78, 100), lines(1, 23)}},
      {"End, then PgDn draws the last page again and PgUp goes back from it",
       numbered_file(100, "\n"), 1, "End PgDn PgUp Esc",
       {lines(1, 23), lines(79, 100, true), lines(79, 100, true), lines(56, 77, true)}},
      {"cut: End, then PgUp goes back from it", numbered_file(100, "\n"), 0, "End PgUp Esc",
       {lines(1, 23), lines(78, 100), lines(55, 77)}},
      {"Home after paging on, from a page further in", numbered_file(100, "\r\n"), 1,
       "PgDn PgDn Home Esc", {lines(1, 23), lines(24, 46), lines(47, 69), lines(1, 23)}},
      {"End on a file of one page shows it whole", numbered_file(10, "\r\n"), 0, "End Esc",
       {lines(1, 10), lines(1, 10)}},
      {"End on a file of one page, wrap", numbered_file(10, "\r\n"), 1, "End Esc",
       {lines(1, 10), lines(1, 10)}},
      {"End on an empty file", "", 1, "End Home Esc", {{}, {}, {}}},
      {"End from a later start and a file longer than a block, wrap",
       numbered_file(1000, "\r\n"), 1, "End Esc", {lines(101, 123), lines(979, 1000, true)},
       static_cast<std::int64_t>(numbered_file(100, "\r\n").size())},
      {"other keys are ignored", numbered_file(30, "\n"), 0, "Enter Down a PgDn Esc",
       {lines(1, 23), lines(1, 23), lines(1, 23), lines(1, 23), lines(24, 30)}},
  };
  for (const PagingCase& c : cases) {
    SCOPED_TRACE(c.name);
    full_screen_window();
    machine().write_file('A', "INFO.TXT", c.file);
    std::vector<Page> pages;
    EXPECT_EQ(view("INFO.TXT", c.wrap, c.keys, pages, {}, c.offset), 0);
    ASSERT_EQ(pages.size(), c.pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
      EXPECT_EQ(pages[i], c.pages[i]) << "at key " << i;
    }
  }
}

TEST_F(ViewTextFile, BytesAboveAsciiShowAsTheirGlyphsAndControlsKeepTheLayout) {
  full_screen_window();
  machine().write_file('A', "GLYPHS.TXT", "\xB0\xC9\xCD\xBB\xE1\xFF\x07\x08z\t\n");
  std::vector<Page> pages;
  ASSERT_EQ(view("GLYPHS.TXT", 1, "Esc", pages), 0);
  const std::uint8_t expected[] = {0xB0, 0xC9, 0xCD, 0xBB, 0xE1, 0xFF, 0x07, 0x08, 'z', 0x09};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(console().char_at(3 + i, 2), expected[i]) << "column " << 3 + i;
    EXPECT_EQ(console().attr_at(3 + i, 2), 0x1E) << "column " << 3 + i;
  }
}

// In a window away from the corner the text goes to columns 3 .. W - 2 and
// rows 2 .. H - 1 of the window; the frame and the rest of the screen stay.
TEST_F(ViewTextFile, WritesOnlyInsideItsTextArea) {
  paint_pattern();
  winlib::draw_window(10, 5, 40, 15, 2, 0, 15, 1, 1, 0, 0, 0, ' ');
  const platform::ScreenImage before = screen();
  std::string file;
  for (int n = 0; n < 30; ++n) file += std::string(60, static_cast<char>('A' + n % 26)) + "\n";
  machine().write_file('A', "WIDE.TXT", file);
  for (std::int16_t wrap : {0, 1}) {
    SCOPED_TRACE(wrap);
    std::vector<Page> pages;
    ASSERT_EQ(view("WIDE.TXT", wrap, "PgDn PgUp Esc", pages), 0);
    const platform::ScreenImage after = screen();
    for (int y = 1; y <= 25; ++y) {
      for (int x = 1; x <= 80; ++x) {
        const bool inside = x >= 11 && x <= 39 && y >= 6 && y <= 14;
        const std::size_t at = static_cast<std::size_t>((y - 1) * 160 + (x - 1) * 2);
        if (!inside) {
          ASSERT_EQ(after[at], before[at]) << x << "," << y;
        } else if (x == 11 || x == 39) {
          ASSERT_EQ(after[at], 0) << x << "," << y;  // the blank column beside the text
        }
      }
    }
    EXPECT_EQ(pages[0].front(), std::string(27, 'A'));
    EXPECT_EQ(pages[0].size(), 9u);
  }
}

TEST_F(ViewTextFile, AWindowWithoutTextAreaNeitherHangsNorDraws) {
  winlib::draw_window(10, 5, 13, 7, 1, 0, 15, 1, 1, 0, 0, 0, ' ');
  machine().write_file('A', "SMALL.TXT", numbered_file(50, "\n"));
  const platform::ScreenImage before = screen();
  for (std::int16_t wrap : {0, 1}) {
    std::vector<Page> pages;
    EXPECT_EQ(view("SMALL.TXT", wrap, "PgDn PgUp PgDn Esc", pages), 0) << wrap;
  }
  EXPECT_EQ(console().char_at(11, 6), 0);  // cleared, nothing written
  EXPECT_EQ(console().char_at(10, 5), before[4 * 160 + 9 * 2]);
}

TEST_F(ViewTextFile, AMissingFileReturnsItsErrorWithoutWaiting) {
  full_screen_window();
  console().put_cell(5, 5, 'q', 0x1E);
  std::vector<Page> pages;
  EXPECT_EQ(view("NOSUCH.TXT", 1, "Esc", pages), ENOENT);
  EXPECT_TRUE(pages.empty()) << "a key was read";
  EXPECT_EQ(console().char_at(5, 5), 0) << "the text area is cleared first";
}

// The file is replaced while the first page is shown; the next page returns
// the error at once.
TEST_F(ViewTextFile, AFileThatGoesAwayBetweenPagesReturnsTheError) {
  struct Row {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    int error;
  };
  const Row rows[] = {
      {"deleted", [](const fs::path& p) { fs::remove(p); }, ENOENT},
      {"replaced by a directory",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       EISDIR},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    full_screen_window();
    const fs::path host = machine().dir('A') / "GONE.TXT";
    fs::remove_all(host);
    machine().write_file('A', "GONE.TXT", numbered_file(100, "\n"));
    for (const char* key : {"PgDn", "PgUp"}) {
      SCOPED_TRACE(key);
      fs::remove_all(host);
      machine().write_file('A', "GONE.TXT", numbered_file(100, "\n"));
      std::vector<Page> pages;
      const std::int16_t result = view("GONE.TXT", 0, std::string("PgDn ") + key + " Esc", pages,
                                       [&](std::size_t k) {
                                         if (k == 1) row.spoil(host);
                                       });
      EXPECT_EQ(result, row.error);
      EXPECT_EQ(pages.size(), 2u) << "keys read after the failure";
      EXPECT_EQ(winlib::io_error(), row.error);
    }
  }
}

TEST_F(ViewTextFile, AReadOnlyFileIsShown) {
  full_screen_window();
  machine().write_file('A', "LOCKED.TXT", numbered_file(5, "\r\n"));
  fs::permissions(machine().dir('A') / "LOCKED.TXT", fs::perms::owner_read | fs::perms::group_read);
  std::vector<Page> pages;
  EXPECT_EQ(view("LOCKED.TXT", 1, "Esc", pages), 0);
  EXPECT_EQ(pages, std::vector<Page>{lines(1, 5)});
}

TEST_F(ViewTextFile, NoPageBufferWhileStopped) {
  winlib::end_window();
  EXPECT_EQ(winlib::view_text_file("ANY.TXT", 1), EINVAL);
}

// A sparse file of a little over 3 GiB with numbered lines in its last
// 20000 bytes: pages beyond 2 GiB and 4 GiB are reached and PgUp from them
// works, since the page offset cannot wrap.
TEST_F(ViewTextFile, PagesOfAFileBeyondFourGigabytes) {
  full_screen_window();
  const std::int64_t text_start = (std::int64_t{3} << 30) + (std::int64_t{1} << 30) + 123;
  std::string text;
  for (int n = 1; text.size() < 20000; ++n) text += line_text(n, false) + "\r\n";
  const fs::path host = machine().dir('A') / "HUGE.TXT";
  {
    std::ofstream out(host, std::ios::binary);
    out.seekp(text_start);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  ASSERT_EQ(static_cast<std::int64_t>(fs::file_size(host)),
            text_start + static_cast<std::int64_t>(text.size()));
  for (std::int16_t wrap : {0, 1}) {
    SCOPED_TRACE(wrap);
    std::vector<Page> pages;
    ASSERT_EQ(view("HUGE.TXT", wrap, "PgDn PgDn PgUp PgUp Esc", pages, {}, text_start), 0);
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_EQ(pages[0], lines(1, 23));
    EXPECT_EQ(pages[1], lines(24, 46));
    EXPECT_EQ(pages[2], lines(47, 69));
    EXPECT_EQ(pages[3], wrap == 1 ? lines(25, 46, true) : lines(24, 46));
    // End by offset: the file's last lines, with no page read before them.
    int last = 0;
    while (text.size() > 0 && numbered_file(last + 1, "\r\n").size() <= text.size()) ++last;
    ASSERT_EQ(numbered_file(last, "\r\n"), text);
    pages.clear();
    ASSERT_EQ(view("HUGE.TXT", wrap, "End Home Esc", pages, {}, text_start), 0);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[1], wrap == 1 ? lines(last - 21, last, true) : lines(last - 22, last));
    EXPECT_EQ(pages[2], Page{}) << "the file begins with 4 GiB of NUL bytes";
  }
}

}  // namespace
