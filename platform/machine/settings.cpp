// The table of settings and the one read of the environment.
#include "platform/machine/settings.h"

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr Setting rows[] = {
    {"WINLIB_DRIVES",
     "drive map, e.g. A=/media/disk,C=/srv/dos\n"
     "(unset: A: is the current directory, C: the folder ~/dos, made for you);\n"
     "a drive may be a disk image or archive (A=disk.img, .ima, .vfd, .iso, .zip),\n"
     "read as a write-protected disk, or a set of disks separated by ;\n"
     "(A=disk1.img;disk2.img) of which Ctrl+F4 puts the next in the drive",
     &Settings::drives},
    {"WINLIB_SCREEN", "terminal (default) or headless (screen in memory only)", &Settings::screen},
    {"WINLIB_KEYS", "key script: a file of key names typed before the terminal's",
     &Settings::key_script},
    {"WINLIB_SCREEN_DUMP", "with headless: file the screen is written to at every wait",
     &Settings::screen_dump},
    {"WINLIB_PRINTER", "none (default), queue, queue:NAME or file:PATH", &Settings::printer},
    {"WINLIB_PRINT_COMMAND", "the print command of a queue (default lp)",
     &Settings::print_command},
    {"WINLIB_SPEAKER", "silent (default), alsa[:DEVICE], wav:FILE or pcspeaker[:PATH]",
     &Settings::speaker},
    {"WINLIB_ANSWERS",
     "answer file: named answers (drive=C, mode=install, ...) that the\n"
     "questions take instead of keys; a question without one ends the run",
     &Settings::answers},
    {"WINLIB_RECORD", "file the answers given in this run are written to, as an answer file",
     &Settings::record},
    {"WINLIB_DOS_PROGRAMS",
     "on (default): DOS programs (.COM, .EXE) run on an emulated PC;\n"
     "off: they are not found (\"Bad command or file name\")",
     &Settings::dos_programs},
    {"WINLIB_HOST_PROGRAMS",
     "sandbox (default: a disk's host programs run in bubblewrap, seeing only\n"
     "the drives and the system's read-only files, no network), direct (as you,\n"
     "for programs that need the real system) or off (not run)",
     &Settings::host_programs},
};

// The meanings start in this column; a longer name keeps two blanks.
constexpr int meaning_column = 22;

}  // namespace

std::span<const Setting> settings_table() { return rows; }

Settings Settings::from_environment() {
  Settings s;
  for (const Setting& row : settings_table()) {
    const char* value = std::getenv(row.variable);
    if (value != nullptr && row.field != nullptr) s.*row.field = value;
  }
  return s;
}

void print_settings(std::FILE* out, std::span<const Setting> settings) {
  for (const Setting& row : settings) {
    const int name_end = 2 + static_cast<int>(std::strlen(row.variable));
    const int pad = name_end + 1 < meaning_column ? meaning_column - name_end : 2;
    std::fprintf(out, "  %s%*s", row.variable, pad, "");
    for (const char* c = row.meaning; *c != '\0'; ++c) {
      std::fputc(*c, out);
      if (*c == '\n') std::fprintf(out, "%*s", meaning_column, "");
    }
    std::fputc('\n', out);
  }
}

}  // namespace platform
