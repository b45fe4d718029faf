// The replacement of nothrow new that tests/support/failing_allocation.h arms.
// It is compiled into every test program itself (not taken from the support
// archive), so that it replaces the standard one wherever the library calls it.
#include "tests/support/failing_allocation.h"

#include <cstddef>
#include <new>

namespace {
int allocations_until_failure = 0;

bool this_one_fails() {
  return allocations_until_failure > 0 && --allocations_until_failure == 0;
}
}  // namespace

namespace testing_support {
void fail_nth_allocation(int n) { allocations_until_failure = n > 0 ? n : 0; }
}  // namespace testing_support

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (this_one_fails()) return nullptr;
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (this_one_fails()) return nullptr;
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}
