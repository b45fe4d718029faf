// A library file held open for the span of one call: opened through the DOS
// layer, closed on every way out.
#pragma once

#include <cerrno>
#include <cstdio>

#include "platform/machine.h"

namespace winlib {

class LibraryFile {
 public:
  // Opens a DOS path with a stdio mode; errno is cleared first so that a
  // failure leaves the open's own error number. The file is not buffered:
  // each item the design moves is one read or write of exactly its bytes
  // (a buffered stream would read a whole buffer ahead of a 256-byte script
  // line, and read a slot's block before writing over it).
  LibraryFile(const char* dos_path, const char* mode) {
    errno = 0;
    file_ = platform::dos().open(dos_path, mode);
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
  std::FILE* file_ = nullptr;
};

}  // namespace winlib
