// Drawing on the print page: boxes, lines, characters and text, byte for
// byte, and clipping at the page's edges (nothing outside it, its NUL and
// the bytes after it untouched).
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tests/winlib/library_fixture.h"
#include "winlib/files_and_devices.h"
#include "winlib/library_state.h"

namespace {

winlib::PrintPage& page() { return *winlib::library().print_page; }

unsigned char at(int x, int y) {
  return static_cast<unsigned char>(page()[static_cast<std::size_t>((y - 1) * 80 + (x - 1))]);
}
std::string line(int y, int from, int to) {
  return std::string(&page()[static_cast<std::size_t>((y - 1) * 80 + from - 1)],
                     static_cast<std::size_t>(to - from + 1));
}

class PrintPageDrawing : public winlib_test::StartedLibrary {
 protected:
  void SetUp() override {
    StartedLibrary::SetUp();
    // The bytes after the NUL are whatever the page held; mark them.
    std::fill(page().begin() + 4801, page().end(), '#');
  }
};

TEST_F(PrintPageDrawing, SingleBoxThreeByThreeByteForByte) {
  EXPECT_EQ(winlib::draw_page_box(1, 1, 3, 3, 1, 0), 0);
  EXPECT_EQ(line(1, 1, 4), "\xDA\xC4\xBF ");
  EXPECT_EQ(line(2, 1, 4), "\xB3 \xB3 ");
  EXPECT_EQ(line(3, 1, 4), "\xC0\xC4\xD9 ");
  EXPECT_EQ(line(4, 1, 4), "    ");
}

struct StyleRow {
  int style;
  int ch;
  std::array<unsigned char, 6> cells;  // top-left, top-right, bottom-left, bottom-right, side, top
};

TEST_F(PrintPageDrawing, EveryStyleHasItsCharacters) {
  const StyleRow rows[] = {
      {0, 'x', {0, 0, 0, 0, 0, 0}},
      {1, 'x', {0xDA, 0xBF, 0xC0, 0xD9, 0xB3, 0xC4}},
      {2, 'x', {0xC9, 0xBB, 0xC8, 0xBC, 0xBA, 0xCD}},
      {3, 'x', {0xD6, 0xB7, 0xD3, 0xBD, 0xBA, 0xC4}},
      {4, 'x', {0xD5, 0xB8, 0xD4, 0xBE, 0xB3, 0xCD}},
      {5, '*', {'*', '*', '*', '*', '*', '*'}},
  };
  for (const StyleRow& row : rows) {
    SCOPED_TRACE("style " + std::to_string(row.style));
    winlib::clear_print_page();
    winlib::put_page_char(12, 12, 'z');  // inside the box: cleared
    EXPECT_EQ(winlib::draw_page_box(10, 10, 14, 13, static_cast<std::int16_t>(row.style),
                                    static_cast<std::int16_t>(row.ch)),
              0);
    const std::array<unsigned char, 6> got{at(10, 10), at(14, 10), at(10, 13),
                                           at(14, 13), at(10, 11), at(11, 10)};
    EXPECT_EQ(got, row.cells);
    EXPECT_EQ(at(14, 12), row.cells[4]);
    EXPECT_EQ(at(13, 13), row.cells[5]);
    EXPECT_EQ(at(12, 12), ' ');
  }
}

TEST_F(PrintPageDrawing, BoxOneColumnWideShowsTheRightCorners) {
  winlib::draw_page_box(5, 2, 5, 4, 1, 0);
  EXPECT_EQ(at(5, 2), 0xBF);
  EXPECT_EQ(at(5, 3), 0xB3);
  EXPECT_EQ(at(5, 4), 0xD9);
  EXPECT_EQ(line(2, 4, 6), " \xBF ");
}

TEST_F(PrintPageDrawing, StyleOutOfRangeDrawsNothing) {
  const std::string before(page().begin(), page().end());
  for (const std::int16_t style : {-1, 6, 32767}) winlib::draw_page_box(1, 1, 10, 10, style, 'x');
  EXPECT_EQ(std::string(page().begin(), page().end()), before);
}

TEST_F(PrintPageDrawing, HorizontalAndVerticalLines) {
  winlib::draw_page_horizontal_line('<', '-', '>', 10, 14, 2);
  EXPECT_EQ(line(2, 9, 15), " <---> ");
  winlib::draw_page_horizontal_line('<', '-', '>', 20, 20, 2);
  EXPECT_EQ(line(2, 19, 21), " > ");
  winlib::draw_page_vertical_line('^', '|', 'v', 30, 5, 8);
  EXPECT_EQ(std::string({static_cast<char>(at(30, 4)), static_cast<char>(at(30, 5)),
                         static_cast<char>(at(30, 6)), static_cast<char>(at(30, 7)),
                         static_cast<char>(at(30, 8)), static_cast<char>(at(30, 9))}),
            " ^||v ");
}

TEST_F(PrintPageDrawing, TextWrapsFromColumn78ToTheNextLine) {
  EXPECT_EQ(winlib::print_page_at(78, 1, "%s", "ABCDE"), 0);
  EXPECT_EQ(line(1, 77, 80), " ABC");
  EXPECT_EQ(line(2, 1, 3), "DE ");
}

TEST_F(PrintPageDrawing, TextIsFormattedAndHeldTo99Characters) {
  winlib::print_page_at(1, 10, "%d-%s", 42, "x");
  EXPECT_EQ(line(10, 1, 6), "42-x  ");
  winlib::print_page_at(1, 20, "%s", std::string(150, 'y').c_str());
  EXPECT_EQ(line(20, 1, 80) + line(21, 1, 20), std::string(99, 'y') + " ");
}

TEST_F(PrintPageDrawing, SaveAndRestoreCopyTheWholePage) {
  winlib::print_page_at(1, 1, "first");
  std::array<char, 4880> saved{};
  EXPECT_EQ(winlib::save_print_page(saved), saved.data());
  EXPECT_TRUE(std::equal(saved.begin(), saved.end(), page().begin()));
  winlib::clear_print_page();
  winlib::restore_print_page(saved);
  EXPECT_EQ(line(1, 1, 5), "first");
  EXPECT_EQ(page()[4801], '#');
}

// Buffers of any size from the page's up, as C programs have them: the page
// goes into the first 4880 bytes, the rest is left alone; a buffer of known
// size that is too small is not touched.
TEST_F(PrintPageDrawing, SaveAndRestoreTakeAnyBufferLargeEnough) {
  winlib::print_page_at(1, 1, "second");
  char on_stack[5000];
  std::fill(std::begin(on_stack), std::end(on_stack), 'k');
  EXPECT_EQ(winlib::save_print_page(on_stack), on_stack);
  EXPECT_TRUE(std::equal(page().begin(), page().end(), on_stack));
  EXPECT_EQ(on_stack[4880], 'k');
  const std::unique_ptr<char, decltype(&std::free)> block(
      static_cast<char*>(std::malloc(winlib::print_page_bytes)), &std::free);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(winlib::save_print_page(block.get()), block.get());
  winlib::clear_print_page();
  winlib::restore_print_page(block.get());
  EXPECT_EQ(line(1, 1, 6), "second");

  std::vector<char> small(4879, 'k');
  EXPECT_EQ(winlib::save_print_page(std::span<char>(small)), nullptr);
  EXPECT_EQ(small[0], 'k');
  winlib::restore_print_page(std::span<const char>(small));
  EXPECT_EQ(line(1, 1, 6), "second");
}

// Each row draws across or beyond the page's edges; only the cells listed
// may change, and the NUL and the bytes after it never do.
struct ClipRow {
  const char* name;
  std::function<void()> draw;
  std::vector<std::pair<std::size_t, char>> changes;  // byte offset, new byte
};
void PrintTo(const ClipRow& row, std::ostream* os) { *os << row.name; }

class PrintPageClipping : public PrintPageDrawing, public ::testing::WithParamInterface<ClipRow> {};

TEST_P(PrintPageClipping, WritesNothingOutsideThePage) {
  const ClipRow& row = GetParam();
  std::string expected(page().begin(), page().end());
  for (const auto& [offset, byte] : row.changes) expected[offset] = byte;
  row.draw();
  EXPECT_EQ(std::string(page().begin(), page().end()), expected);
  EXPECT_EQ(page()[4800], '\0');
}

std::vector<std::pair<std::size_t, char>> run(std::size_t from, std::size_t count, char byte) {
  std::vector<std::pair<std::size_t, char>> out;
  for (std::size_t i = 0; i < count; ++i) out.emplace_back(from + i, byte);
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PrintPageClipping,
    ::testing::Values(
        ClipRow{"character in column 81", [] { winlib::put_page_char(81, 1, 'x'); }, {}},
        ClipRow{"character on line 61", [] { winlib::put_page_char(1, 61, 'x'); }, {}},
        ClipRow{"character at 0, 0", [] { winlib::put_page_char(0, 0, 'x'); }, {}},
        ClipRow{"character at the last cell", [] { winlib::put_page_char(80, 60, 'x'); },
                {{4799, 'x'}}},
        ClipRow{"text stops at the end of line 60",
                [] { winlib::print_page_at(79, 60, "%s", "abcdef"); },
                {{4798, 'a'}, {4799, 'b'}}},
        ClipRow{"text starting on line 61", [] { winlib::print_page_at(1, 61, "x"); }, {}},
        ClipRow{"text starting in column 0", [] { winlib::print_page_at(0, 1, "x"); }, {}},
        ClipRow{"horizontal line beyond both sides",
                [] { winlib::draw_page_horizontal_line('<', '-', '>', -5, 100, 60); },
                run(4720, 80, '-')},
        ClipRow{"vertical line below the page",
                [] { winlib::draw_page_vertical_line('^', '|', 'v', 1, 59, 70); },
                {{4640, '^'}, {4720, '|'}}},
        ClipRow{"box over the whole range of 16 bits",
                [] { winlib::draw_page_box(-32768, -32768, 32767, 32767, 5, 'x'); },
                run(0, 4800, ' ')},
        ClipRow{"box sticking out at the bottom right",
                [] { winlib::draw_page_box(79, 59, 81, 61, 5, '*'); },
                {{4718, '*'}, {4719, '*'}, {4798, '*'}, {4799, ' '}}}));

}  // namespace

namespace {

// A stopped window system has no print page: the drawing routines do
// nothing, print_page_at says so with 1, and the page copies touch nothing.
TEST_F(PrintPageDrawing, StoppedWindowSystemHasNoPageToDrawOn) {
  winlib::end_window();
  EXPECT_EQ(winlib::print_page_at(1, 1, "x"), 1);
  EXPECT_EQ(winlib::put_page_char(1, 1, 'x'), 0);
  EXPECT_EQ(winlib::draw_page_box(1, 1, 5, 5, 1, 0), 0);
  EXPECT_EQ(winlib::draw_page_horizontal_line('<', '-', '>', 1, 5, 1), 0);
  EXPECT_EQ(winlib::draw_page_vertical_line('^', '|', 'v', 1, 1, 5), 0);
  std::array<char, 4880> buffer;
  buffer.fill('k');
  EXPECT_EQ(winlib::save_print_page(buffer), buffer.data());
  EXPECT_EQ(buffer[0], 'k');
  winlib::restore_print_page(buffer);
  std::array<char, 4> drive{};
  ASSERT_EQ(winlib::init_window(3, 3, 2, drive.data(), 1), 0);  // for TearDown
}

}  // namespace
