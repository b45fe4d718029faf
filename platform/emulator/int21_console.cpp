// INT 21h character I/O, 01h-0Ch: through standard input and output (handles
// 0 and 1, so that a command line's redirection reaches them), the keyboard
// and the screen when they are not redirected.
#include <algorithm>
#include <cstdio>

#include "platform/emulator/dos_machine.h"

namespace platform::emulator {

namespace {

constexpr std::uint16_t standard_input = 0;
constexpr std::uint16_t standard_output = 1;

void write_stdout(DosMachine& m, std::string_view text) {
  Regs scratch;
  write_handle(m, scratch, standard_output,
               std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Standard input when a file is behind it; null when it is the keyboard.
std::FILE* input_file(DosMachine& m) {
  OpenFile* f = m.handle_file(standard_input);
  if (f == nullptr || f->kind == OpenFile::Kind::console) return nullptr;
  return f->file;
}

bool input_waiting(DosMachine& m) {
  if (std::FILE* file = input_file(m)) {
    const int c = std::fgetc(file);
    if (c == EOF) return false;
    std::ungetc(c, file);
    return true;
  }
  return m.pending_scan.has_value() || m.peek_key().has_value();
}

}  // namespace

void DosMachine::ctrl_c_end() {
  console_write("^C\r\n");
  if (call_ctrl_c_handler()) return;
  terminate(0, 1);
}

std::uint8_t DosMachine::dos_read_char(bool echo, bool check_break) {
  if (std::FILE* file = input_file(*this)) {
    const int c = std::fgetc(file);
    const auto ch = static_cast<std::uint8_t>(c == EOF ? 0x1A : c);
    if (echo) write_stdout(*this, std::string(1, static_cast<char>(ch)));
    return ch;
  }
  if (pending_scan) {
    const std::uint8_t scan = *pending_scan;
    pending_scan.reset();
    return scan;
  }
  const std::uint16_t code = read_key();
  auto ch = static_cast<std::uint8_t>(code & 0xFF);
  if (check_break && (code == 0x2E03 || ch == 3)) {
    ctrl_c_end();
    return 3;
  }
  if (ch == 0 || ch == 0xE0) {
    pending_scan = static_cast<std::uint8_t>(code >> 8);
    ch = 0;
  }
  if (echo && ch != 0) write_stdout(*this, std::string(1, static_cast<char>(ch)));
  return ch;
}

std::optional<std::string> DosMachine::dos_read_line(std::size_t max) {
  std::string line;
  if (std::FILE* file = input_file(*this)) {
    for (;;) {
      const int c = std::fgetc(file);
      if (c == EOF || c == '\r') break;
      if (c == '\n') continue;
      if (line.size() < max) line += static_cast<char>(c);
    }
    write_stdout(*this, line + "\r");
    return line;
  }
  for (;;) {
    const std::uint16_t code = read_key();
    const auto ch = static_cast<std::uint8_t>(code & 0xFF);
    if (code == 0x2E03 || ch == 3) {
      ctrl_c_end();
      return std::nullopt;
    }
    if (ch == '\r') break;
    if (ch == 8) {
      if (!line.empty()) {
        line.pop_back();
        write_stdout(*this, "\b \b");
      }
    } else if (ch == 0x1B) {
      // Esc gives up the line: DOS shows a backslash and starts afresh below.
      line.clear();
      write_stdout(*this, "\\\r\n");
    } else if (ch != 0 && ch != 0xE0 && ch != '\n') {
      if (line.size() < max) {
        line += static_cast<char>(ch);
        write_stdout(*this, std::string(1, static_cast<char>(ch)));
      } else {
        teletype(7);
      }
    }
  }
  write_stdout(*this, "\r");
  return line;
}

DosMachine::Critical DosMachine::critical_error(int drive, bool writing) {
  const auto stub = static_cast<std::uint16_t>(stub_offset + 8 * 0x24);
  if (word(0, 4 * 0x24) != stub || word(0, 4 * 0x24 + 2) != bios_segment) return Critical::fail;
  char line[80];
  std::snprintf(line, sizeof line, "\r\nWrite protect error %s drive %c\r\n",
                writing ? "writing" : "reading", 'A' + std::clamp(drive, 0, 25));
  console_write(line);
  for (;;) {
    console_write("Abort, Retry, Fail?");
    const std::uint16_t code = read_key();
    const char c = static_cast<char>(code & 0xFF);
    const char answer = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (answer == 'A' || answer == 'R' || answer == 'F') {
      console_write(std::string(1, answer) + "\r\n");
      if (answer == 'R') return Critical::retry;
      if (answer == 'F') return Critical::fail;
      terminate(0, 2);
      return Critical::abort;
    }
    console_write("\r\n");
  }
}

bool int21_is_console(std::uint8_t ah) { return ah >= 0x01 && ah <= 0x0C; }

void int21_console(DosMachine& m, Regs& r) {
  switch (r.ah()) {
    case 0x01: r.set_al(m.dos_read_char(true, true)); return;
    case 0x02: write_stdout(m, std::string(1, static_cast<char>(r.dl()))); return;
    case 0x06:
      if (r.dl() != 0xFF) {
        write_stdout(m, std::string(1, static_cast<char>(r.dl())));
        return;
      }
      if (input_waiting(m)) {
        r.set_al(m.dos_read_char(false, false));
        r.set_zero(false);
      } else {
        r.set_al(0);
        r.set_zero(true);
      }
      return;
    case 0x07: r.set_al(m.dos_read_char(false, false)); return;
    case 0x08: r.set_al(m.dos_read_char(false, true)); return;
    case 0x09: {
      std::string text;
      for (std::uint32_t i = 0; i < 0x10000; ++i) {
        const char c = static_cast<char>(m.byte(r.ds, static_cast<std::uint16_t>(r.dx + i)));
        if (c == '$') break;
        text += c;
      }
      write_stdout(m, text);
      r.set_al('$');
      return;
    }
    case 0x0A: {
      const std::uint8_t room = m.byte(r.ds, r.dx);
      if (room == 0) return;
      const auto line = m.dos_read_line(room - 1u);
      if (!line) return;
      m.set_byte(r.ds, static_cast<std::uint16_t>(r.dx + 1), static_cast<std::uint8_t>(line->size()));
      for (std::size_t i = 0; i < line->size(); ++i)
        m.set_byte(r.ds, static_cast<std::uint16_t>(r.dx + 2 + i), static_cast<std::uint8_t>((*line)[i]));
      m.set_byte(r.ds, static_cast<std::uint16_t>(r.dx + 2 + line->size()), '\r');
      return;
    }
    case 0x0B: r.set_al(input_waiting(m) ? 0xFF : 0x00); return;
    case 0x0C: {
      // Throws away what was typed ahead, then reads as the function in AL.
      m.pending_key.reset();
      m.pending_scan.reset();
      const std::uint8_t then = r.al();
      if (then == 0x01 || then == 0x06 || then == 0x07 || then == 0x08 || then == 0x0A) {
        r.set_ah(then);
        int21_console(m, r);
        r.set_ah(0x0C);
      }
      return;
    }
    default:
      m.unserved("DOS function", 0x21, r);
  }
}

}  // namespace platform::emulator
