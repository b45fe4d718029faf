// INT 10h in text mode 3 (80 x 25, 16 colours) on the cells at B800:0000:
// mode, cursor, scrolling, characters and attributes, teletype, and the
// answers by which programs find a colour VGA with 25 rows.
#include <cstring>

#include "platform/console/console.h"
#include "platform/emulator/dos_machine.h"

namespace platform::emulator {

namespace {

std::uint8_t* cell(DosMachine& m, int col, int row) {
  return m.memory() + video_linear + 2 * (row * screen_columns + col);
}

void set_mode(DosMachine& m, Regs& r) {
  const std::uint8_t mode = r.al() & 0x7F;
  if (mode != 2 && mode != 3) {
    char line[120];
    std::snprintf(line, sizeof line, "%s: video mode %02Xh is not available (only text mode 3)",
                  m.program_name().c_str(), mode);
    m.stop(line);
    return;
  }
  if ((r.al() & 0x80) == 0) {
    for (int i = 0; i < screen_columns * screen_rows; ++i) {
      m.memory()[video_linear + 2 * i] = ' ';
      m.memory()[video_linear + 2 * i + 1] = 0x07;
    }
  }
  m.set_byte(0x40, 0x49, 3);
  m.set_cursor(0, 0);
  m.set_word(0x40, 0x60, 0x0607);
}

// Writes count copies of ch at the cursor, with attr unless keep_attr;
// the cursor stays, as the BIOS leaves it.
void write_cells(DosMachine& m, std::uint8_t ch, std::uint8_t attr, std::uint16_t count, bool keep_attr) {
  int col = m.cursor_col();
  int row = m.cursor_row();
  for (std::uint16_t i = 0; i < count && row < screen_rows; ++i) {
    std::uint8_t* c = cell(m, col, row);
    c[0] = ch;
    if (!keep_attr) c[1] = attr;
    if (++col >= screen_columns) {
      col = 0;
      ++row;
    }
  }
}

void write_string(DosMachine& m, Regs& r) {
  const bool with_attrs = (r.al() & 0x02) != 0;
  const bool move = (r.al() & 0x01) != 0;
  const int old_col = m.cursor_col();
  const int old_row = m.cursor_row();
  m.set_cursor(std::min<int>(r.dl(), screen_columns - 1), std::min<int>(r.dh(), screen_rows - 1));
  std::uint16_t at = r.bp;
  for (std::uint16_t i = 0; i < r.cx; ++i) {
    const std::uint8_t ch = m.byte(r.es, at++);
    std::uint8_t attr = r.bl();
    if (with_attrs) attr = m.byte(r.es, at++);
    if (ch == 7 || ch == 8 || ch == 10 || ch == 13) {
      m.teletype(ch);
      continue;
    }
    const int col = m.cursor_col();
    const int row = m.cursor_row();
    cell(m, col, row)[1] = attr;
    m.teletype(ch);
  }
  if (!move) m.set_cursor(old_col, old_row);
}

}  // namespace

void bios_video(DosMachine& m, Regs& r) {
  switch (r.ah()) {
    case 0x00: set_mode(m, r); return;
    case 0x01:
      m.set_byte(0x40, 0x60, r.cl());
      m.set_byte(0x40, 0x61, r.ch());
      return;
    case 0x02:
      if (r.bh() == 0)
        m.set_cursor(std::min<int>(r.dl(), screen_columns - 1), std::min<int>(r.dh(), screen_rows));
      return;
    case 0x03:
      r.set_dl(static_cast<std::uint8_t>(m.cursor_col()));
      r.set_dh(static_cast<std::uint8_t>(m.cursor_row()));
      r.set_cl(m.byte(0x40, 0x60));
      r.set_ch(m.byte(0x40, 0x61));
      return;
    case 0x05:
      if (r.al() != 0) m.unserved("BIOS function", 0x10, r, true);
      return;
    case 0x06:
    case 0x07:
      m.scroll(r.ah() == 0x06, r.al(), r.ch(), r.cl(), r.dh(), r.dl(), r.bh());
      return;
    case 0x08: {
      const int col = std::min(m.cursor_col(), screen_columns - 1);
      const int row = std::min(m.cursor_row(), screen_rows - 1);
      const std::uint8_t* c = cell(m, col, row);
      r.set_al(c[0]);
      r.set_ah(c[1]);
      return;
    }
    case 0x09: write_cells(m, r.al(), r.bl(), r.cx, false); return;
    case 0x0A: write_cells(m, r.al(), 0, r.cx, true); return;
    case 0x0E: m.teletype(r.al()); return;
    case 0x0F:
      r.set_al(m.byte(0x40, 0x49));
      r.set_ah(screen_columns);
      r.set_bh(0);
      return;
    case 0x10:
      // Palette and blink: the colours stay the PC's sixteen.
      return;
    case 0x11:
      if (r.al() == 0x30) {
        r.cx = 16;
        r.set_dl(screen_rows - 1);
        r.es = bios_segment;
        r.bp = 0;
        return;
      }
      m.unserved("BIOS function", 0x10, r, true);
      return;
    case 0x12:
      if (r.bl() == 0x10) {
        r.set_bh(0);  // colour
        r.set_bl(3);  // 256 KB
        r.cx = 0x0009;
        return;
      }
      m.unserved("BIOS function", 0x10, r, true);
      return;
    case 0x13: write_string(m, r); return;
    case 0x1A:
      if (r.al() == 0x00) {
        r.set_al(0x1A);
        r.bx = 0x0008;  // a colour VGA, no second display
        return;
      }
      m.unserved("BIOS function", 0x10, r, true);
      return;
    case 0x4F:  // VESA: the answer of a VGA without it (AL is not 4Fh)
    case 0xFE:  // the video buffer of a multitasker: none, ES:DI stay
      return;
    default:
      m.unserved("BIOS function", 0x10, r);
  }
}

}  // namespace platform::emulator
