// What a DOS file holds, read back through the DOS layer, for tests that
// check what a call left on a drive.
#pragma once

#include <cstdio>
#include <string>

#include "platform/dos/dos_files.h"

namespace testing_support {

// The file's bytes, or "(cannot open)".
inline std::string read_dos(const platform::DosFiles& dos, const std::string& path) {
  std::FILE* f = dos.open(path, "rb");
  if (f == nullptr) return "(cannot open)";
  std::string text;
  char buffer[256];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  std::fclose(f);
  return text;
}

}  // namespace testing_support
