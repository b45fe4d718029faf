// A library loaded by its soname the first time a run needs it, instead of
// linked in: linked, it would be mapped and relocated by every start of every
// program, and the programs would not start on a machine without it. Once
// loaded it stays for the rest of the process.
#pragma once

#include <initializer_list>
#include <string_view>

#include "platform/base/result.h"

namespace platform {

// One call to find in the library by name, and the pointer that gets it.
class LibraryCall {
 public:
  template <typename F>
  LibraryCall(const char* name, F& slot)
      : name_(name), slot_(&slot), store_([](void* to, void* address) {
          *static_cast<F*>(to) = reinterpret_cast<F>(address);
        }) {}

  const char* name() const { return name_; }
  void store(void* address) const { store_(slot_, address); }

 private:
  const char* name_;
  void* slot_;
  void (*store_)(void* to, void* address);
};

// What the user is told when the library cannot serve: `not_loaded`, the
// loader's reason and `after_reason` when it cannot be opened; `lacks_calls`
// when the library found is missing one of the calls.
struct LibraryMessages {
  std::string_view not_loaded;
  std::string_view after_reason;
  std::string_view lacks_calls;
};

// Opens `soname` and fills every call's pointer; the message when the
// library is not there or lacks a call (the pointers are then not to be used).
Outcome<void> load_library(const char* soname, std::initializer_list<LibraryCall> calls,
                           const LibraryMessages& messages);

}  // namespace platform
