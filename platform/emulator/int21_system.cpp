// INT 21h system services: version (as DOS 5), vectors, date and time,
// Ctrl+Break and verify flags, country (the US), the switch character,
// the extended error, the code page and the FCB name parser.
#include <ctime>

#include "platform/emulator/dos_machine.h"
#include "platform/emulator/fcb_names.h"

namespace platform::emulator {

namespace {

void country(DosMachine& m, Regs& r) {
  if (r.al() != 0x00) {
    m.fail(r, dos_error::invalid_function);
    return;
  }
  auto info = m.bytes(r.ds, r.dx, 34);
  if (!info) {
    m.fail(r, dos_error::invalid_function);
    return;
  }
  std::fill(info->begin(), info->end(), std::uint8_t{0});
  (*info)[0] = 0;    // date as month-day-year
  (*info)[2] = '$';  // currency
  (*info)[7] = ',';  // thousands
  (*info)[9] = '.';  // decimal point
  (*info)[11] = '-'; // date separator
  (*info)[13] = ':'; // time separator
  (*info)[15] = 0;   // currency before the amount
  (*info)[16] = 2;   // digits after the point
  (*info)[17] = 0;   // 12-hour clock
  (*info)[18] = 0x00;  // the case map: a RETF at F000:0000
  (*info)[19] = 0x00;
  (*info)[20] = 0x00;
  (*info)[21] = 0xF0;
  (*info)[22] = ',';  // list separator
  r.bx = 1;
  m.succeed(r);
}

void parse_name(DosMachine& m, Regs& r) {
  std::string text = m.text(r.ds, r.si, 128);
  std::array<std::uint8_t, 12> fcb{};
  for (std::size_t i = 0; i < fcb.size(); ++i) fcb[i] = m.byte(r.es, static_cast<std::uint16_t>(r.di + i));
  std::size_t at = 0;
  r.set_al(parse_fcb_name(text, at, fcb, r.al(), m.services.dos));
  for (std::size_t i = 0; i < fcb.size(); ++i) m.set_byte(r.es, static_cast<std::uint16_t>(r.di + i), fcb[i]);
  r.si = static_cast<std::uint16_t>(r.si + at);
}

}  // namespace

void int21_system(DosMachine& m, Regs& r) {
  switch (r.ah()) {
    case 0x25:
      m.set_word(0, static_cast<std::uint16_t>(4 * r.al()), r.dx);
      m.set_word(0, static_cast<std::uint16_t>(4 * r.al() + 2), r.ds);
      return;
    case 0x35:
      r.bx = m.word(0, static_cast<std::uint16_t>(4 * r.al()));
      r.es = m.word(0, static_cast<std::uint16_t>(4 * r.al() + 2));
      return;
    case 0x29: parse_name(m, r); return;
    case 0x2A:
    case 0x2C: {
      m.show();
      const timespec ts = m.clock_now();
      std::tm tm{};
      localtime_r(&ts.tv_sec, &tm);
      if (r.ah() == 0x2A) {
        r.cx = static_cast<std::uint16_t>(tm.tm_year + 1900);
        r.set_dh(static_cast<std::uint8_t>(tm.tm_mon + 1));
        r.set_dl(static_cast<std::uint8_t>(tm.tm_mday));
        r.set_al(static_cast<std::uint8_t>(tm.tm_wday));
      } else {
        r.set_ch(static_cast<std::uint8_t>(tm.tm_hour));
        r.set_cl(static_cast<std::uint8_t>(tm.tm_min));
        r.set_dh(static_cast<std::uint8_t>(tm.tm_sec));
        r.set_dl(static_cast<std::uint8_t>(ts.tv_nsec / 10000000));
      }
      return;
    }
    case 0x2B: {
      // The PC's clock for the run; the host's is not a program's to set.
      const std::tm now = m.local_clock();
      r.set_al(m.set_clock(r.cx, r.dh(), r.dl(), now.tm_hour, now.tm_min, now.tm_sec) ? 0 : 0xFF);
      if (r.al() == 0) m.update_ticks();
      return;
    }
    case 0x2D: {
      const std::tm now = m.local_clock();
      r.set_al(m.set_clock(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, r.ch(), r.cl(), r.dh(),
                           r.dl())
                   ? 0
                   : 0xFF);
      if (r.al() == 0) m.update_ticks();
      return;
    }
    case 0x2E: m.verify = r.al() != 0; return;
    case 0x54: r.set_al(m.verify ? 1 : 0); return;
    case 0x30:
      r.ax = 0x0005;  // DOS 5.0
      r.bx = 0xFF00;
      r.cx = 0;
      return;
    case 0x33:
      switch (r.al()) {
        case 0x00: r.set_dl(m.break_check ? 1 : 0); return;
        case 0x01: m.break_check = r.dl() != 0; return;
        case 0x05: r.set_dl(3); return;  // started from C:
        case 0x06:
          r.bx = 0x0005;
          r.dx = 0;
          return;
        default: r.set_al(0xFF); return;
      }
    case 0x37:
      if (r.al() == 0x00) {
        r.set_al(0);
        r.set_dl('/');
      } else {
        r.set_al(0xFF);
      }
      return;
    case 0x38: country(m, r); return;
    case 0x58:
      if (r.al() == 0x00) {
        r.ax = 0;  // first fit
        m.succeed(r);
      } else if (r.al() == 0x01) {
        m.succeed(r);
      } else if (r.al() == 0x02) {
        r.set_al(0);  // no upper memory
        m.succeed(r);
      } else {
        m.fail(r, dos_error::invalid_function);
      }
      return;
    case 0x59:
      r.ax = m.last_error;
      r.bx = 0x0D01;  // class: unknown, action: retry
      r.set_ch(1);
      return;
    case 0x66:
      if (r.al() == 0x01) {
        r.bx = 437;
        r.dx = 437;
        m.succeed(r);
      } else {
        m.fail(r, dos_error::invalid_function);
      }
      return;
    case 0x71:
      // Long file names: the answer of a DOS that has none.
      r.ax = 0x7100;
      r.set_carry(true);
      return;
    default:
      m.unserved("DOS function", 0x21, r);
  }
}

}  // namespace platform::emulator
