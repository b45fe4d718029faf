// TYPE.
#include <array>

#include "platform/shell/command_files.h"
#include "platform/shell/internal_commands.h"
#include "platform/dos/dos_files.h"

namespace platform {

// TYPE file shows a file's bytes up to its DOS end-of-file mark (Ctrl+Z).
int run_type(CommandCall& call) {
  if (!call.has_names(call.words.size(), 1, 1)) return 1;
  const std::string& name = call.words.front();
  // A name with wildcards names no file of its own: "File not found".
  auto opened = dos_names::has_wildcard(name) ? Result<FilePtr>::failure(ENOENT)
                                              : open_dos_file(call.dos, name, "rb");
  if (!opened) {
    call.message(dos_error_text(opened.error, "File not found"));
    return 1;
  }
  const FilePtr f = std::move(*opened);
  std::array<char, 4096> buffer{};
  for (;;) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), f.get());
    const std::string_view chunk(buffer.data(), n);
    const auto stop = chunk.find('\x1A');
    call.out.write(chunk.substr(0, stop));
    if (stop != std::string_view::npos || n < buffer.size()) break;
  }
  if (std::ferror(f.get())) {
    call.message("Read fault");
    return 1;
  }
  return call.out.failed() ? 1 : 0;
}

}  // namespace platform
