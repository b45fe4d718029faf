// The key-script parser over any text. A script either gives keys, none of
// them code 0, or a message that names its line and leaves the caller's
// keys as they were.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = platform::parse_key_script(text);
  const std::vector<std::uint16_t>& keys = parsed.value;
  if (parsed) {
    if (std::find(keys.begin(), keys.end(), 0) != keys.end()) std::abort();
    // Each key comes from at least one byte of the script.
    if (keys.size() > size) std::abort();
  } else {
    // A failure gives no keys, and its message names a line of the text.
    if (!keys.empty()) std::abort();
    const std::string& error = parsed.error;
    const std::string_view prefix = "key script line ";
    if (error.compare(0, prefix.size(), prefix) != 0) std::abort();
    const long line = std::strtol(error.c_str() + prefix.size(), nullptr, 10);
    const auto lines = 1 + std::count(text.begin(), text.end(), '\n');
    if (line < 1 || line > lines) std::abort();
  }
  return 0;
}
