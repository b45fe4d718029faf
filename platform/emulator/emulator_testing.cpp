#include "platform/emulator/emulator_testing.h"

#include "platform/emulator/dos_machine.h"

namespace platform::emulator_testing {

void set_slice_end_at_every_block(bool on) {
  emulator::slice_end_at_every_block.store(on, std::memory_order_relaxed);
}

}  // namespace platform::emulator_testing
