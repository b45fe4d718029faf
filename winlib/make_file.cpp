// Makes sure a file exists.
#include "platform/machine/machine.h"
#include "winlib/files_and_devices.h"

namespace winlib {

std::int16_t make_file(const char* path) {
  if (path == nullptr) return 1;
  if (platform::dos().exists(path)) return 0;
  // A creation that fails is not reported: the answer is still "it did not
  // exist".
  (void)platform::dos().create(path);
  return 1;
}

}  // namespace winlib
