// A text file to the printer, a print page at a time.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "reader/document_reader.h"
#include "platform/machine/machine.h"
#include "winlib/files_and_devices.h"

namespace reader {

namespace {

constexpr std::size_t page_columns = 80;
constexpr std::size_t page_lines = 60;
constexpr std::size_t page_text = page_columns * page_lines;  // the NUL stands after it
// Bytes read between two looks at the signals and the keyboard.
constexpr std::size_t tick_bytes = 64 * 1024;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Lines of the print as they come from the text; hands each full page on.
class PageMaker {
 public:
  template <typename Send>
  std::int16_t add(int c, Send& send) {  // c: a byte, 0 to 255
    if (c == '\r') return 0;  // of a CR LF; the LF ends the line
    const bool wrapped = wrapped_;
    wrapped_ = false;
    if (c == '\n') return wrapped ? 0 : end_line(send);  // a full line's LF ends no second one
    if (c == '\f') {
      if (!line_.empty()) {
        if (const std::int16_t r = end_line(send)) return r;
      }
      return lines_.empty() ? 0 : send_page(send);
    }
    if (c == '\t') {
      const std::size_t to = std::min(page_columns, (line_.size() / 8 + 1) * 8);
      line_.resize(to, ' ');
    } else if (c >= 0x20) {
      line_.push_back(static_cast<char>(c));
    }
    if (line_.size() < page_columns) return 0;
    wrapped_ = true;
    return end_line(send);
  }
  template <typename Send>
  std::int16_t finish(Send& send) {
    if (!line_.empty()) {
      if (const std::int16_t r = end_line(send)) return r;
    }
    return lines_.empty() ? 0 : send_page(send);
  }

 private:
  template <typename Send>
  std::int16_t end_line(Send& send) {
    lines_.push_back(line_);
    line_.clear();
    return lines_.size() == page_lines ? send_page(send) : 0;
  }
  template <typename Send>
  std::int16_t send_page(Send& send) {
    const std::int16_t r = send(lines_);
    lines_.clear();
    return r;
  }

  std::string line_;
  std::vector<std::string> lines_;
  bool wrapped_ = false;  // the line before ended at column 80
};

}  // namespace

void lay_out_page(std::span<const std::string> lines, std::span<char, 4880> page) {
  std::fill(page.begin(), page.end(), '\0');
  const std::size_t count = std::min(lines.size(), page_lines);
  for (std::size_t y = 0; y < count; ++y) {
    char* row = page.data() + y * page_columns;
    std::fill(row, row + page_columns, ' ');
    std::copy_n(lines[y].begin(), std::min(lines[y].size(), page_columns), row);
  }
  // Byte 4800 and the rest stay NUL: the page ends after its last line.
  static_assert(page_text < 4880);
}

std::int16_t print_document(const char* name) {
  std::unique_ptr<std::FILE, FileCloser> file(platform::dos().open(name, "rb"));
  if (!file) return static_cast<std::int16_t>(errno != 0 ? errno : ENOENT);
  auto page = std::make_unique<std::array<char, 4880>>();
  auto send = [&](const std::vector<std::string>& lines) -> std::int16_t {
    lay_out_page(lines, *page);
    winlib::restore_print_page(*page);
    return winlib::send_print_page();
  };
  PageMaker maker;
  std::size_t since_tick = 0;
  for (int c; (c = std::fgetc(file.get())) != EOF;) {
    // A long document (a large file, a sparse one whose zeros print
    // nothing) stays in the user's hands: an ending signal ends the run
    // there, a Ctrl+C stops the print as Esc does.
    if (++since_tick == tick_bytes) {
      since_tick = 0;
      if (platform::long_work_tick()) {
        platform::take_break();
        return static_cast<std::int16_t>(platform::key::esc);
      }
    }
    if (const std::int16_t r = maker.add(c, send)) return r;
  }
  if (std::ferror(file.get())) return EIO;
  return maker.finish(send);
}

}  // namespace reader
