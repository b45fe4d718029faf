// CHOICE: asks for one of a few keys and gives its position as the error
// level, as DOS's CHOICE program does.
#include <string>

#include "platform/base/base.h"
#include "platform/console/console.h"
#include "platform/dos/dos_files.h"
#include "platform/shell/command_interpreter.h"
#include "platform/shell/internal_commands.h"

namespace platform {

namespace {

// The error level of a CHOICE that could not ask (a bad switch).
constexpr int choice_error = 255;

struct ChoiceSetup {
  std::string keys = "YN";
  bool prompt = true;          // /N leaves out "[Y,N]?"
  bool with_case = false;      // /S
  int timeout_seconds = -1;    // /T:c,nn; -1: none
  char timeout_key = 0;
  std::string text;
};

using dos_names::upper_char;

// The switches, then the text. False, with the message shown, for a bad
// switch.
bool read_choice_setup(CommandCall& call, ChoiceSetup& setup) {
  std::string_view text = call.tail;
  for (;;) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    if (text.empty() || text.front() != '/') break;
    std::size_t n = 1;
    while (n < text.size() && text[n] != ' ' && text[n] != '\t' && text[n] != '/') ++n;
    const std::string_view word = text.substr(0, n);
    text.remove_prefix(n);
    const char letter = word.size() > 1 ? upper_char(word[1]) : 0;
    std::string_view value = word.substr(std::min<std::size_t>(2, word.size()));
    if (!value.empty() && value.front() == ':') value.remove_prefix(1);
    if (letter == 'C' && !value.empty()) {
      setup.keys = std::string(value);
    } else if (letter == 'N' && value.empty()) {
      setup.prompt = false;
    } else if (letter == 'S' && value.empty()) {
      setup.with_case = true;
    } else if (letter == 'T' && value.size() >= 3 && value[1] == ',' && value.size() <= 4 &&
               value.substr(2).find_first_not_of("0123456789") == std::string_view::npos) {
      setup.timeout_key = value[0];
      setup.timeout_seconds = std::stoi(std::string(value.substr(2)));
    } else {
      call.message("CHOICE: invalid switch - " + std::string(word));
      return false;
    }
  }
  if (!setup.with_case) {
    for (char& c : setup.keys) c = upper_char(c);
    setup.timeout_key = upper_char(setup.timeout_key);
  }
  if (setup.timeout_seconds >= 0 && setup.keys.find(setup.timeout_key) == std::string::npos) {
    call.message("CHOICE: the timeout default is not among the choices");
    return false;
  }
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    text.remove_prefix(1);
    text.remove_suffix(1);
  }
  setup.text = std::string(text);
  return true;
}

// True when a key is waiting before the deadline (clock's time); the screen
// is shown while it waits.
bool key_before(Keyboard& keyboard, Console& console, Clock& clock, Clock::Duration deadline) {
  console.flush();
  for (;;) {
    if (keyboard.key_waiting()) return true;
    const Clock::Duration now = clock.now();
    if (now >= deadline) return false;
    check_signals();
    clock.sleep(std::min<Clock::Duration>(deadline - now, std::chrono::milliseconds(50)));
  }
}

}  // namespace

// CHOICE [/C[:]keys] [/N] [/S] [/T[:]c,nn] [text]: shows the text and
// "[Y,N]?", reads keys (from a "<" file too) until one of the choices comes,
// shows it and sets the error level to its place among the keys (1 for the
// first). /T takes c after nn seconds without a key; a key that is no choice
// beeps. A bad switch sets 255; the end of the input without /T sets 0.
int run_choice(CommandCall& call) {
  ChoiceSetup setup;
  if (!read_choice_setup(call, setup)) {
    call.shell.set_error_level(choice_error);
    return 1;
  }
  std::string question = setup.text;
  if (setup.prompt) {
    if (!question.empty() && question.back() != ' ') question += ' ';
    question += '[';
    for (std::size_t i = 0; i < setup.keys.size(); ++i) {
      if (i > 0) question += ',';
      question += setup.keys[i];
    }
    question += "]?";
  }
  call.out.write(question);

  Keyboard* keyboard = call.in.keyboard();
  Clock& clock = call.shell.clock();
  const Clock::Duration deadline =
      clock.now() + std::chrono::seconds(std::max(setup.timeout_seconds, 0));
  int place = 0;
  while (place == 0) {
    int c = -1;
    if (setup.timeout_seconds >= 0 && keyboard != nullptr &&
        !key_before(*keyboard, call.console, clock, deadline)) {
      c = static_cast<unsigned char>(setup.timeout_key);
    } else {
      c = call.in.read_char();
    }
    if (c < 0) {
      if (setup.timeout_seconds < 0) break;
      c = static_cast<unsigned char>(setup.timeout_key);
    }
    if (c == 0) continue;  // the scan code of an extended key follows
    const char key = setup.with_case ? static_cast<char>(c) : upper_char(static_cast<char>(c));
    const auto at = setup.keys.find(key);
    if (at == std::string::npos) {
      call.console.write_text("\a");
      continue;
    }
    call.out.line(std::string(1, key));
    place = static_cast<int>(at) + 1;
  }
  if (place == 0) call.out.line("");
  call.shell.set_error_level(place);
  return call.out.failed() ? 1 : 0;
}

}  // namespace platform
