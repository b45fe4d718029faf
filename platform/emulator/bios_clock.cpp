// The clock: INT 1Ah and the tick count at 0040:006C follow the host's
// local time, 18.2 ticks a second since midnight as the PC's timer counts.
#include <ctime>

#include "platform/console/console.h"
#include "platform/emulator/dos_machine.h"

namespace platform::emulator {

namespace {

std::uint8_t bcd(int v) { return static_cast<std::uint8_t>((v / 10) << 4 | (v % 10)); }

std::tm local_now() {
  const std::time_t t = std::time(nullptr);
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

}  // namespace

std::uint32_t DosMachine::ticks() const {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  const double seconds = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + ts.tv_nsec / 1e9;
  // The timer runs at 1193182 Hz and ticks every 65536 counts.
  return static_cast<std::uint32_t>(seconds * 1193182.0 / 65536.0);
}

void DosMachine::update_ticks() {
  const std::uint32_t t = ticks();
  set_word(0x40, 0x6C, static_cast<std::uint16_t>(t));
  set_word(0x40, 0x6E, static_cast<std::uint16_t>(t >> 16));
}

void bios_clock(DosMachine& m, Regs& r) {
  // A program that reads the clock shows what it drew.
  m.show();
  m.services.console.flush();
  switch (r.ah()) {
    case 0x00: {
      const std::uint32_t t = m.ticks();
      r.cx = static_cast<std::uint16_t>(t >> 16);
      r.dx = static_cast<std::uint16_t>(t);
      r.set_al(0);
      return;
    }
    case 0x02: {
      const std::tm tm = local_now();
      r.set_ch(bcd(tm.tm_hour));
      r.set_cl(bcd(tm.tm_min));
      r.set_dh(bcd(tm.tm_sec));
      r.set_dl(0);
      r.set_carry(false);
      return;
    }
    case 0x04: {
      const std::tm tm = local_now();
      const int year = tm.tm_year + 1900;
      r.set_ch(bcd(year / 100));
      r.set_cl(bcd(year % 100));
      r.set_dh(bcd(tm.tm_mon + 1));
      r.set_dl(bcd(tm.tm_mday));
      r.set_carry(false);
      return;
    }
    default:
      m.unserved("BIOS function", 0x1A, r);
  }
}

}  // namespace platform::emulator
