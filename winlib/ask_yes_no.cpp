// The yes/no prompt: one answer cell, changed with the letters of the
// question's kind and confirmed with Enter.
#include <cstdint>
#include <cstring>

#include "platform/machine/machine.h"
#include "winlib/input_widgets.h"

namespace winlib {

namespace {

bool is_one_of(int c, const char* letters) {
  return c != 0 && std::strchr(letters, c) != nullptr;
}

}  // namespace

std::int16_t ask_yes_no(std::int16_t col, std::int16_t row, const char* default_answer) {
  if (default_answer == nullptr) default_answer = "";
  platform::Console& con = platform::console();
  platform::Keyboard& keyboard = platform::keyboard();
  const char first = default_answer[0];
  const char* letters = is_one_of(first, "TtFf") ? "TtFf" : "YyNn";
  char answer = first;

  con.move_cursor(col, row);
  con.write_text(default_answer);
  con.move_cursor(col, row);
  // An extended key arrives as 0 and then its scan code, each judged alone.
  // When the keys run out for good the keyboard ends the program.
  for (;;) {
    const int c = keyboard.read_char_echo();
    if (c == 0x0D) break;
    answer = is_one_of(c, letters) ? static_cast<char>(c) : first;
    con.move_cursor(col, row);
    con.write_char(answer);
    con.move_cursor(col, row);
  }
  return is_one_of(answer, "YyTt") ? 1 : 0;
}

}  // namespace winlib
