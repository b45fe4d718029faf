// Page record files and copy_file_block over any file and any record
// number or offsets, checked against what the bytes of the file say: a
// read fills the page from the record and keeps the rest, a write puts the
// page at n x 4880 and changes nothing else, and a copy moves exactly its
// block or, when the source ends first, nothing.
//
// Input: one byte of record number (signed), two of copy count, two of
// source offset, two of target offset, then the file's bytes.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/machine/machine.h"
#include "tests/fuzz/support/working_folder.h"
#include "winlib/files_and_devices.h"
#include "winlib/library_state.h"
#include "winlib/window_manager.h"

namespace {

constexpr std::size_t record = 4880;

void start() {
  fuzz_support::install_machine_on_working_folder();
  std::array<char, 2> drive{};
  winlib::init_window(0, 1, 0, drive.data(), 1);
}

void put(const std::string& bytes) {
  std::ofstream("pages.dat", std::ios::binary | std::ios::trunc) << bytes;
}
std::string get() {
  std::ifstream in("pages.dat", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = (start(), true);
  (void)started;
  if (size < 7) return 0;
  const int n = static_cast<std::int8_t>(data[0]);
  const std::uint16_t count = static_cast<std::uint16_t>((data[1] | (data[2] << 8)) % 8192);
  const std::int32_t from = static_cast<std::int16_t>(data[3] | (data[4] << 8));
  const std::int32_t to = static_cast<std::int16_t>(data[5] | (data[6] << 8));
  const std::string file(reinterpret_cast<const char*>(data) + 7, size - 7);
  winlib::PrintPage& page = *winlib::library().print_page;

  // The read.
  put(file);
  page.fill('#');
  const std::int16_t r = winlib::read_page_record(static_cast<std::int16_t>(n), "A:\\PAGES.DAT");
  std::string expected(record, '#');
  if (n < 0) {
    check(r == EINVAL);
  } else {
    const std::size_t offset = static_cast<std::size_t>(n) * record;
    if (offset < file.size()) {
      const std::string there = file.substr(offset, record);
      expected.replace(0, there.size(), there);
    }
    check(r == (offset + record <= file.size() ? 0 : -1));
  }
  check(std::equal(expected.begin(), expected.end(), page.begin()));
  check(get() == file);

  // The write.
  for (std::size_t i = 0; i < record; ++i) page[i] = static_cast<char>(data[i % size] ^ i);
  const std::int16_t w = winlib::write_page_record(static_cast<std::int16_t>(n), "A:\\PAGES.DAT");
  if (n < 0) {
    check(w == EINVAL && get() == file);
  } else {
    const std::size_t offset = static_cast<std::size_t>(n) * record;
    std::string after = file;
    if (after.size() < offset + record) after.resize(offset + record, '\0');
    after.replace(offset, record, std::string(page.begin(), page.end()));
    check(w == 0 && get() == after);
  }

  // A copy inside the file.
  put(file);
  std::string buffer(count, '\0');
  const std::int16_t c =
      winlib::copy_file_block(buffer.data(), "A:\\PAGES.DAT", from, "A:\\PAGES.DAT", to, count);
  if (from < 0 || to < 0) {
    check(c == EINVAL && get() == file);
  } else if (static_cast<std::size_t>(from) + count > file.size()) {
    check((c == -1 || (count == 0 && c == 0)) && get() == file);
  } else {
    std::string after = file;
    if (count > 0) {
      if (after.size() < static_cast<std::size_t>(to) + count) after.resize(to + count, '\0');
      after.replace(static_cast<std::size_t>(to), count, file.substr(from, count));
    }
    check(c == 0 && get() == after);
  }
  return 0;
}
