// Pretends that memory runs out. The library takes its buffers with nothrow
// new; every test program links a replacement of it that fails on request.
#pragma once

namespace testing_support {

// Makes the n-th nothrow allocation from now on (1 = the next one) return
// nullptr; the ones before and after it succeed. 0 disarms.
void fail_nth_allocation(int n);

// Disarms while in scope: a test that arms the failure cannot leave it
// armed for the next test, also when an assertion leaves it early.
class FailingAllocation {
 public:
  explicit FailingAllocation(int n) { fail_nth_allocation(n); }
  ~FailingAllocation() { fail_nth_allocation(0); }
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;
};

}  // namespace testing_support
