#include <csetjmp>
#include <csignal>

#include "platform/emulator/unicorn_calls.h"

namespace platform::emulator {

namespace {

// The way back out of the library for the thread that is inside it. Only
// C frames of the library lie between the jump's setting and the abort():
// no destructor of ours is skipped.
thread_local sigjmp_buf* way_back = nullptr;
struct sigaction outer_action;

extern "C" void on_abort(int number) {
  if (way_back != nullptr && hooks_running == 0) siglongjmp(*way_back, 1);
  // Not from the library's thread: what was there before handles it.
  sigaction(SIGABRT, &outer_action, nullptr);
  raise(number);
}

}  // namespace

constinit thread_local int hooks_running = 0;

Slice run_slice(const UnicornCalls& calls, uc_engine* engine, std::uint64_t begin,
                std::uint64_t until, std::uint64_t count) {
  struct sigaction catcher {};
  catcher.sa_handler = on_abort;
  sigemptyset(&catcher.sa_mask);
  sigaction(SIGABRT, &catcher, &outer_action);
  sigjmp_buf back;
  Slice slice;
  if (sigsetjmp(back, 1) == 0) {
    way_back = &back;
    slice.error = calls.emu_start(engine, begin, until, 0, count);
  } else {
    slice.gave_up = true;
  }
  way_back = nullptr;
  sigaction(SIGABRT, &outer_action, nullptr);
  return slice;
}

}  // namespace platform::emulator
