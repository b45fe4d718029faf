// A library file held open for the span of one call: opened through the DOS
// layer, closed on every way out.
#pragma once

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>

#include "platform/machine/machine.h"
#include "winlib/library_state.h"

namespace winlib {

class LibraryFile {
 public:
  // Opens a DOS path with a stdio mode; errno is cleared first so that a
  // failure leaves the open's own error number. The file is not buffered:
  // each item the design moves is one read or write of exactly its bytes
  // (a buffered stream would read a whole buffer ahead of a 256-byte script
  // line, and read a slot's block before writing over it). A swap file of
  // the run is opened as the program's own file: a link put in its place
  // is refused.
  LibraryFile(const char* dos_path, const char* mode) {
    errno = 0;
    file_ = is_swap_path(dos_path) ? platform::dos().open_own_file(dos_path, mode)
                                   : platform::dos().open(dos_path, mode);
    if (file_ != nullptr) std::setvbuf(file_, nullptr, _IONBF, 0);
  }
  ~LibraryFile() { close(); }
  LibraryFile(const LibraryFile&) = delete;
  LibraryFile& operator=(const LibraryFile&) = delete;

  explicit operator bool() const { return file_ != nullptr; }
  std::FILE* get() const { return file_; }

  // Positions at a byte offset from the start; false on failure.
  bool seek(long offset) {
    errno = 0;
    return std::fseek(file_, offset, SEEK_SET) == 0;
  }
  // Transfers size bytes as one item; true when the whole item moved. An
  // empty transfer is whole.
  bool read(void* buffer, std::size_t size) {
    errno = 0;
    return size == 0 || std::fread(buffer, size, 1, file_) == 1;
  }
  bool write(const void* buffer, std::size_t size) {
    errno = 0;
    return size == 0 || std::fwrite(buffer, size, 1, file_) == 1;
  }
  // One part of a gathered transfer.
  struct Part {
    void* data;
    std::size_t size;
  };
  // The parts as one item, in one request to the file (a swap slot's screen
  // image and window state go as one 4056-byte write). True when it all
  // moved.
  bool write_parts(std::initializer_list<Part> parts) {
    std::array<std::uint8_t, gather_max> joined;
    std::size_t total = 0;
    for (const Part& p : parts) {
      if (total + p.size > joined.size()) return false;
      std::memcpy(joined.data() + total, p.data, p.size);
      total += p.size;
    }
    return write(joined.data(), total);
  }
  // Reads the parts as one request; each part gets the bytes that came for
  // it, in order (a part past the bytes that came is left as it was). The
  // number of bytes that came; a short count with the file's end-of-file or
  // error indicator set for the I/O error rule.
  std::size_t read_parts(std::initializer_list<Part> parts) {
    std::array<std::uint8_t, gather_max> joined;
    std::size_t total = 0;
    for (const Part& p : parts) total += p.size;
    if (total > joined.size()) return 0;
    errno = 0;
    const std::size_t got = total == 0 ? 0 : std::fread(joined.data(), 1, total, file_);
    std::size_t at = 0;
    for (const Part& p : parts) {
      if (at >= got) break;
      const std::size_t n = std::min(p.size, got - at);
      std::memcpy(p.data, joined.data() + at, n);
      at += n;
    }
    return got;
  }

  // Closes now. False when the close failed, which after writes means that
  // buffered data did not reach the disk.
  bool close() {
    if (file_ == nullptr) return true;
    errno = 0;
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
  }

 private:
  static constexpr std::size_t gather_max = 8192;  // bytes of one gathered transfer
  std::FILE* file_ = nullptr;
};

// One item moved at a byte offset of an existing file, under the library's
// I/O error rule: the file opened in `mode`, positioned, transfer(file)
// run there, closed (a failed close after a write is a failed write). 0,
// or the io_error it set.
std::int16_t transfer_at(const char* path, const char* mode, long offset,
                         const std::function<bool(LibraryFile&)>& transfer, bool writes);

}  // namespace winlib
