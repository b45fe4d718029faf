// stdio files that are not plain host files: a file on a read-only medium
// (reads work, each write fails with EROFS as on a write-protected disk) and
// the DOS character devices. Internal to platform/.
#pragma once

#include <cstdio>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/base/base.h"

namespace platform::streams {

// The file open for reading on fd, in the stdio mode asked for ("r+b"):
// every write fails with EROFS. Unbuffered, so that the write itself fails.
// Takes fd (closed with the file); nullptr and errno on failure.
std::FILE* read_only_medium(int fd, const char* mode);

// A file of a disk of a set, disk number `disk`: while another disk of the
// set is in the drive (`in_drive`), its reads and writes fail with
// EMEDIUMTYPE, DOS's invalid disk change. With read_only (a write-protected
// disk) every write fails with EROFS, and the file is unbuffered for a mode
// that writes. Takes fd (closed with the file); nullptr and errno on failure.
std::FILE* on_disk_of_set(int fd, const char* mode, std::shared_ptr<const int> in_drive, int disk,
                          bool read_only);

// The file open on fd, whose writes take at most `room` bytes more in all
// (shared with other files of the same drive), then fail with ENOSPC.
std::FILE* limited(int fd, const char* mode, std::shared_ptr<std::uint64_t> room);

// Tests: the file open on fd for reading, whose reads give `after` bytes
// and then fail with `error` (EIO, as a bad sector does), or end there
// when error is 0 (a file cut while it is read).
std::FILE* failing_reads(int fd, const char* mode, std::uint64_t after, int error);

// NUL: writes are swallowed whole, reads are at the end at once.
std::FILE* null_device(const char* mode);

// A character device: bytes written go to `write`, bytes read
// come from `read` (a byte, or -1 at the end); Enter (CR) reads as CR LF and
// Ctrl+Z ends the input, as DOS's console does. Unbuffered.
// `close`, when given, runs when the file is closed.
std::FILE* character_device(std::function<Result<void>(std::string_view)> write,
                            std::function<int()> read, std::function<void()> close,
                            const char* mode);

}  // namespace platform::streams
