// The answer file reader over any text, and the check of its answers
// against the installer's questions. A file is read whole or refused with
// a message that names its line; answers read are found by their names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "install/answers.h"
#include "platform/machine/machine.h"

namespace {

// The line a message "answers.txt:N: ..." names, or -1.
long line_of(const std::string& message) {
  const std::string_view prefix = "answers.txt:";
  if (message.compare(0, prefix.size(), prefix) != 0) return -1;
  return std::strtol(message.c_str() + prefix.size(), nullptr, 10);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  long lines = 1;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  platform::Answers answers;
  if (const auto parsed = answers.parse(text, "answers.txt"); !parsed) {
    if (answers.active()) std::abort();
    const long line = line_of(parsed.error);
    if (line < 1 || line > lines) std::abort();
    return 0;
  }
  if (!answers.active()) std::abort();
  if (const auto checked = answers.check(installer::questions::all()); !checked) {
    const long line = line_of(checked.error);
    if (line < 1 || line > lines) std::abort();
    return 0;
  }
  // Every question's answer, where the file gives one, fits it.
  for (const platform::Question& q : installer::questions::all()) {
    if (q.name.ends_with('#')) continue;
    if (const auto answer = answers.find(q.name)) {
      if (q.fits != nullptr && !q.fits(*answer)) std::abort();
      if (answer->size() > platform::answer_max) std::abort();
    }
  }
  return 0;
}
