// I/O ports: the speaker (port 61h) and channel 2 of the timer that gives
// its tone (ports 42h, 43h) go to the platform's speaker; the keyboard
// controller's status reads as idle; every other port reads 0xFF and takes
// writes without effect, as an empty slot of the bus does.
#include <algorithm>

#include "platform/devices/devices.h"
#include "platform/emulator/dos_machine.h"

namespace platform::emulator {

namespace {
constexpr std::uint32_t timer_hz = 1193182;
}

std::uint8_t DosMachine::port_in(std::uint16_t port) {
  switch (port) {
    case 0x61: {
      // Bit 4 toggles with the memory refresh; programs time short waits on it.
      refresh_toggle_ = !refresh_toggle_;
      return static_cast<std::uint8_t>((port61 & 0x0F) | (refresh_toggle_ ? 0x10 : 0x00));
    }
    case 0x64: return 0x1C;  // keyboard controller: nothing waiting, ready
    case 0x3DA: {
      // The colour adapter's status: retrace comes and goes.
      refresh_toggle_ = !refresh_toggle_;
      return refresh_toggle_ ? 0x09 : 0x00;
    }
    default: return 0xFF;
  }
}

void DosMachine::port_out(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case 0x43:
      if ((value & 0xC0) == 0x80) timer2_low_next = true;  // channel 2 is being set
      return;
    case 0x42:
      if (timer2_low_next) {
        timer2_divisor = static_cast<std::uint16_t>((timer2_divisor & 0xFF00) | value);
      } else {
        timer2_divisor = static_cast<std::uint16_t>((timer2_divisor & 0x00FF) | value << 8);
      }
      timer2_low_next = !timer2_low_next;
      update_tone();
      return;
    case 0x61:
      port61 = value;
      update_tone();
      return;
    default:
      return;
  }
}

void DosMachine::tone_lasted() {
  const auto now = std::chrono::steady_clock::now();
  if (tone_started_) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now - tone_since_).count();
    const std::uint64_t total = tone_carry_us_ + static_cast<std::uint64_t>(std::max<std::int64_t>(us, 0));
    const std::uint64_t ms = std::min<std::uint64_t>(total / 1000, 0xFFFFFFFFu);
    tone_carry_us_ = total - ms * 1000;
    if (ms > 0) services.speaker.sounded(static_cast<std::uint32_t>(ms));
  }
  tone_since_ = now;
}

void DosMachine::update_tone() {
  const bool on = (port61 & 0x03) == 0x03;
  const std::uint32_t divisor = timer2_divisor == 0 ? 65536u : timer2_divisor;
  const std::uint32_t hz = on ? timer_hz / divisor : 0;
  if (hz == tone_hz) return;
  // What sounded up to now (the silence before the first tone is not the
  // program's sound), then the new tone.
  tone_lasted();
  if (hz != 0) tone_started_ = true;
  tone_hz = hz;
  services.speaker.tone(hz);
}

void DosMachine::end_tone() {
  if (tone_hz == 0) return;
  tone_lasted();
  tone_hz = 0;
  services.speaker.tone(0);
}

}  // namespace platform::emulator
