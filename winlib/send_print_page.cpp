// The print page to the printer, line by line, with Esc to stop it.
#include "platform/console/console.h"
#include "platform/machine/machine.h"
#include "winlib/files_and_devices.h"
#include "winlib/library_state.h"

namespace winlib {

namespace {

std::int16_t send_page_bytes(const PrintPage& page) {
  if (const std::int16_t r = send_printer_char('\r')) return r;
  int column = 0;
  // Up to the first NUL; a page restored from a buffer without one ends
  // with its last byte.
  for (const char byte : page) {
    if (byte == '\0') break;
    if (column == 80) {
      if (const std::int16_t r = send_printer_char('\n')) return r;
      if (const std::int16_t r = send_printer_char('\r')) return r;
      column = 0;
    }
    if (const std::int16_t r = send_printer_char(static_cast<unsigned char>(byte))) return r;
    ++column;
    if (platform::keyboard().key_waiting() && platform::keyboard().read_key() == platform::key::esc) {
      return static_cast<std::int16_t>(platform::key::esc);
    }
  }
  if (const std::int16_t r = send_printer_char('\n')) return r;
  return send_printer_char('\r');
}

}  // namespace

std::int16_t send_print_page() {
  LibraryState& s = library();
  s.io_error = 0;
  if (!s.print_page) return platform::printer_status::io_error;  // not started: no page
  // The page is a job of its own: characters sent before it go first.
  platform::end_printer_job();
  const std::int16_t result = send_page_bytes(*s.print_page);
  platform::end_printer_job();
  return result;
}

}  // namespace winlib
