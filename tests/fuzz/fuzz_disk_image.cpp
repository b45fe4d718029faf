// A drive's image or archive over any bytes: the look at its boot sector,
// volume descriptors and zip end record never reads past what it checks,
// and a file it takes for a medium is one whose length covers what it
// describes. Files it takes for an ISO 9660 image or a zip archive are taken
// out whole: only files and folders come out, all inside the private
// folder, which goes again without a trace.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dos/dos_media.h"
#include "tests/fuzz/support/working_folder.h"

namespace {

namespace fs = std::filesystem;
namespace media = platform::media;

void check(bool holds) {
  if (!holds) std::abort();
}

const std::string& temporary() {
  static const std::string dir = [] {
    const std::string d = fuzz_support::working_folder() + "/disk-image-tmp";
    fs::create_directories(d);
    setenv("TMPDIR", d.c_str(), 1);
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& tmp = temporary();
  const std::string image = tmp + "/../input.img";
  {
    std::FILE* f = std::fopen(image.c_str(), "wb");
    check(f != nullptr);
    check(std::fwrite(data, 1, size, f) == size);
    check(std::fclose(f) == 0);
  }
  const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  check(fd >= 0);
  const media::Probe found = media::probe(fd, size);
  ::close(fd);
  if (found.error.empty()) {
    check(found.kind != media::Kind::fat || found.fat_offset < size);
    check(found.label.size() <= 11);
  }
  if (!found.error.empty() || found.kind == media::Kind::fat) return 0;

  const media::TakenOut out = media::take_out(image);
  if (out.error.empty()) {
    check(out.folder == out.private_root + "/disk");
    for (const auto& e : fs::recursive_directory_iterator(out.folder)) {
      const auto status = fs::symlink_status(e.path());
      check(fs::is_regular_file(status) || fs::is_directory(status));
    }
    media::remove_taken_out(out.private_root);
  }
  check(fs::is_empty(tmp));
  return 0;
}
