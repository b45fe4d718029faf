// Host files that the settings name for the run's own output (the install
// log, a WAV file of the speaker): opened without ever waiting, and refused
// with the reason when they are no regular file or device (a FIFO with no
// reader would hold the start for ever, a folder cannot be written).
#pragma once

#include <cstdio>
#include <string>

#include "platform/base/result.h"

namespace platform {

enum class SettingFileUse {
  append,    // made when missing, written at its end (a log)
  replace,   // made new or emptied; a regular file only, since it is rewritten in place
};

// The open file, or the reason ("it is a pipe", or the errno's text).
Outcome<std::FILE*> open_setting_file(const std::string& path, SettingFileUse use);

}  // namespace platform
