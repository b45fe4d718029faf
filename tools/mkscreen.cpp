// mkscreen: makes a screen file from a UTF-8 text picture, or the picture
// back from a screen file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/machine/machine.h"
#include "tools/screen_picture.h"

namespace {

constexpr const char* usage =
    "Usage: mkscreen PICTURE.TXT OUT.SCR\n"
    "       mkscreen --reverse IN.SCR PICTURE.TXT\n"
    "Makes a screen file (install.scr, tindera.scr) from a text picture, or\n"
    "with --reverse the picture of an existing screen file, to edit it.\n"
    "\n"
    "Picture rules:\n"
    "  - UTF-8 text (a byte order mark at the start is skipped); CR LF or LF.\n"
    "  - 25 lines make one screen of 80 x 25; a picture of more lines makes\n"
    "    several screens, one after another (screen 0 is the first 25 lines).\n"
    "  - At most 80 characters a line; shorter lines and a short last screen\n"
    "    are filled with blanks.\n"
    "  - Blanks are transparent: where the picture has a blank, the window\n"
    "    under it shows through (its colours, frame and text).\n"
    "  - Every character must be a code page 437 glyph: ASCII, the box and\n"
    "    block characters (─ │ ┌ ═ ║ ╔ ░ ▒ ▓ █ ▀ ▄), accented letters, Greek\n"
    "    and mathematical signs, and the picture characters ☺ ♥ ♪ ► ◄ ...\n"
    "  - A tab moves to the next multiple of 8 columns (a note says so).\n"
    "  - The screen file holds characters only: the colours are the window's.\n"
    "Errors name the line and column; no file is written then.\n";

// The whole file, or false with errno set. Through stdio, because a
// stream opened on a folder reads as an empty file: the read has to fail.
bool read_file(const char* path, std::string& bytes) {
  std::FILE* in = std::fopen(path, "rb");
  if (in == nullptr) return false;
  char block[4096];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, in)) > 0) bytes.append(block, got);
  const bool failed = std::ferror(in) != 0;
  const int error = errno;
  std::fclose(in);
  errno = error;
  return !failed;
}

// Writes the whole file, or false with errno set. A regular file that was
// begun is removed; anything else (a device, a pipe) is left as it was.
bool write_file(const char* path, const void* data, std::size_t size) {
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return false;
  bool written = std::fwrite(data, 1, size, out) == size;
  // fflush keeps the errno of a failed write; fclose may lose it.
  written = std::fflush(out) == 0 && written;
  int error = errno;
  if (std::fclose(out) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written) return true;
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) std::remove(path);
  errno = error;
  return false;
}

int make_screens(const char* picture_path, const char* out_path) {
  std::string picture;
  if (!read_file(picture_path, picture)) {
    std::fprintf(stderr, "mkscreen: cannot read %s: %s\n", picture_path, std::strerror(errno));
    return 1;
  }
  const screen_picture::Screens screens = screen_picture::picture_to_screens(picture);
  for (const auto& note : screens.notes) {
    std::fprintf(stderr, "%s:%d:", picture_path, note.line);
    if (note.column > 0) std::fprintf(stderr, "%d:", note.column);
    std::fprintf(stderr, " %s: %s\n", note.error ? "error" : "note", note.text.c_str());
  }
  if (screens.bytes.empty()) return 1;
  if (!write_file(out_path, screens.bytes.data(), screens.bytes.size())) {
    std::fprintf(stderr, "mkscreen: cannot write %s: %s\n", out_path, std::strerror(errno));
    return 1;
  }
  return 0;
}

int make_picture(const char* screen_path, const char* out_path) {
  std::string bytes;
  if (!read_file(screen_path, bytes)) {
    std::fprintf(stderr, "mkscreen: cannot read %s: %s\n", screen_path, std::strerror(errno));
    return 1;
  }
  std::string picture;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  if (!screen_picture::screens_to_picture({data, bytes.size()}, picture)) {
    std::fprintf(stderr, "mkscreen: %s: %zu bytes are no whole screens of 2000 bytes\n",
                 screen_path, bytes.size());
    return 1;
  }
  if (!write_file(out_path, picture.data(), picture.size())) {
    std::fprintf(stderr, "mkscreen: cannot write %s: %s\n", out_path, std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (program_usage::answer(argc, argv, "mkscreen", usage, false)) return 0;
  if (argc == 4 && std::strcmp(argv[1], "--reverse") == 0) return make_picture(argv[2], argv[3]);
  if (argc == 3 && argv[1][0] != '-') return make_screens(argv[1], argv[2]);
  std::fputs(usage, stderr);
  return 2;
}
