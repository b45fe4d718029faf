#include "platform/base/loaded_library.h"

#include <dlfcn.h>

#include <string>

namespace platform {

Outcome<void> load_library(const char* soname, std::initializer_list<LibraryCall> calls,
                           const LibraryMessages& messages) {
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    return Outcome<void>::failure(std::string(messages.not_loaded) +
                                  (why != nullptr ? why : "not found") +
                                  std::string(messages.after_reason));
  }
  for (const LibraryCall& call : calls) {
    void* address = dlsym(library, call.name());
    if (address == nullptr) return Outcome<void>::failure(std::string(messages.lacks_calls));
    call.store(address);
  }
  return accepted();
}

}  // namespace platform
