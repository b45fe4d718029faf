// The clock: INT 1Ah and the tick count at 0040:006C follow the host's
// local time, 18.2 ticks a second since midnight as the PC's timer counts.
// What a program sets (the tick count, the real-time clock's time or date)
// moves the PC's clock for the rest of the run; the host's stays as it is.
#include <ctime>

#include "platform/console/console.h"
#include "platform/emulator/dos_machine.h"

namespace platform::emulator {

namespace {

constexpr std::uint32_t ticks_a_day = 0x1800B0;
constexpr double ticks_a_second = 1193182.0 / 65536.0;  // the timer: 1193182 Hz, 65536 counts a tick

std::uint8_t bcd(int v) { return static_cast<std::uint8_t>((v / 10) << 4 | (v % 10)); }

// A BCD byte's value; -1 for one that is not BCD.
int from_bcd(std::uint8_t v) {
  const int high = v >> 4;
  const int low = v & 0x0F;
  return high > 9 || low > 9 ? -1 : high * 10 + low;
}

std::int64_t host_us() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

}  // namespace

timespec DosMachine::clock_now() const {
  const std::int64_t us = host_us() + clock_offset_us;
  timespec ts{};
  ts.tv_sec = static_cast<std::time_t>(us / 1000000);
  ts.tv_nsec = static_cast<long>(us % 1000000) * 1000;
  return ts;
}

std::tm DosMachine::local_clock() const {
  const timespec ts = clock_now();
  std::tm out{};
  localtime_r(&ts.tv_sec, &out);
  return out;
}

bool DosMachine::set_clock(int year, int month, int day, int hour, int minute, int second,
                           int hundredths) {
  if (year < 1980 || year > 2099 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59 || hundredths < 0 || hundredths > 99) {
    return false;
  }
  std::tm want{};
  want.tm_year = year - 1900;
  want.tm_mon = month - 1;
  want.tm_mday = day;
  want.tm_hour = hour;
  want.tm_min = minute;
  want.tm_sec = second;
  want.tm_isdst = -1;
  std::tm check = want;
  const std::time_t t = std::mktime(&check);
  // A day the month does not have comes back as another date.
  if (t == static_cast<std::time_t>(-1) || check.tm_mday != day || check.tm_mon != month - 1) return false;
  clock_offset_us = static_cast<std::int64_t>(t) * 1000000 + hundredths * 10000 - host_us();
  return true;
}

std::uint32_t DosMachine::ticks() const {
  const timespec ts = clock_now();
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  const double seconds = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + ts.tv_nsec / 1e9;
  return static_cast<std::uint32_t>(seconds * ticks_a_second) % ticks_a_day;
}

void DosMachine::update_ticks() {
  const std::uint32_t t = ticks();
  set_word(0x40, 0x6C, static_cast<std::uint16_t>(t));
  set_word(0x40, 0x6E, static_cast<std::uint16_t>(t >> 16));
}

namespace {

// 01h: the tick count since midnight becomes CX:DX; the day stays.
void set_ticks(DosMachine& m, std::uint32_t wanted) {
  const timespec ts = m.clock_now();
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  const std::int64_t into_day_us =
      (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) * std::int64_t{1000000} + ts.tv_nsec / 1000;
  const auto wanted_us = static_cast<std::int64_t>((wanted % ticks_a_day) / ticks_a_second * 1e6);
  m.clock_offset_us += wanted_us - into_day_us;
}

}  // namespace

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
    case 0x01:
      set_ticks(m, static_cast<std::uint32_t>(r.cx) << 16 | r.dx);
      m.update_ticks();
      return;
    case 0x02: {
      const std::tm tm = m.local_clock();
      r.set_ch(bcd(tm.tm_hour));
      r.set_cl(bcd(tm.tm_min));
      r.set_dh(bcd(tm.tm_sec));
      r.set_dl(0);
      r.set_carry(false);
      return;
    }
    case 0x03: {
      // The real-time clock's time in BCD; the date stays.
      const std::tm now = m.local_clock();
      const bool set = m.set_clock(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday,
                                   from_bcd(r.ch()), from_bcd(r.cl()), from_bcd(r.dh()));
      if (set) m.update_ticks();
      r.set_carry(!set);
      return;
    }
    case 0x05: {
      // The date in BCD (century, year, month, day); the time stays.
      const std::tm now = m.local_clock();
      const int century = from_bcd(r.ch());
      const int year = from_bcd(r.cl());
      const bool set = century >= 0 && year >= 0 &&
                       m.set_clock(century * 100 + year, from_bcd(r.dh()), from_bcd(r.dl()),
                                   now.tm_hour, now.tm_min, now.tm_sec);
      r.set_carry(!set);
      return;
    }
    case 0x04: {
      const std::tm tm = m.local_clock();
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
