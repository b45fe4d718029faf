// The BIOS keyboard read (int 16h) and the console's character reads on top
// of a key source.
#include "platform/console/keyboard.h"

#include <csignal>
#include <cstdio>
#include <utility>

#include "platform/console/console.h"
#include "platform/base/base.h"

namespace platform {

namespace {
// Exit status of a run whose keys ran out, told apart from a program's own
// failures (1).
constexpr int keys_used_up_status = 2;
}  // namespace

void KeyQueue::type(std::string_view text) {
  for (char c : text) {
    const std::uint16_t code = key_for_char(static_cast<std::uint8_t>(c));
    if (code != 0) keys_.push_back(code);
  }
}

std::optional<std::uint16_t> KeyQueue::next_key(bool /*wait*/) {
  // A queue never fills up again, so waiting on an empty one would be for ever.
  if (keys_.empty()) return std::nullopt;
  const std::uint16_t code = keys_.front();
  keys_.pop_front();
  return code;
}

Keyboard::Keyboard(std::unique_ptr<KeySource> source, Console& console)
    : source_(std::move(source)), console_(console) {}

std::uint16_t Keyboard::read_key() {
  console_.flush();
  check_signals();
  const std::optional<std::uint16_t> code =
      next_from_source(true);
  check_signals();
  if (!code) {
    const std::string message = source_->used_up_message() + "\n";
    std::fputs(message.c_str(), stderr);
    end_program(keys_used_up_status);
  }
  if (*code == key::ins) shift_state_ ^= shift::insert;
  shift_state_ = static_cast<std::uint8_t>((shift_state_ & shift::insert) | shift_bits_for_key(*code));
  return *code;
}

bool Keyboard::key_waiting() {
  // Programs poll here while they play a tune or count time, so this is a
  // wait point too.
  console_.flush();
  check_signals();
  if (!machine_key_) return held_key_.has_value() || source_->key_waiting();
  // A machine key waiting is acted on now, so that a program polling for a
  // key does not see one that its read would never get.
  while (held_key_ || source_->key_waiting()) {
    held_key_ = next_from_source(false);
    if (held_key_) return true;
  }
  return false;
}

std::optional<std::uint16_t> Keyboard::next_from_source(bool wait) {
  for (;;) {
    const std::optional<std::uint16_t> code =
        held_key_ ? std::exchange(held_key_, std::nullopt) : source_->next_key(wait);
    if (!code || !machine_key_ || !machine_key_(*code)) return code;
  }
}

bool Keyboard::take_waiting_ctrl_c() {
  // No wait point: the screen is not shown here (a frame for every line of
  // a batch file), and the batch loop checks for signals itself.
  // The key is only looked at: a machine key waiting is acted on when a
  // program reads it, in the order the keys were typed.
  if (!held_key_) held_key_ = source_->next_key(false);
  if (held_key_ != key::ctrl_c) return false;
  held_key_.reset();
  return true;
}

bool Keyboard::take_typed_ahead_ctrl_c() {
  if (held_key_) return take_waiting_ctrl_c();
  const int waiting = source_->peek_key();
  if (waiting == KeySource::cannot_look_ahead) return take_waiting_ctrl_c();
  if (waiting != key::ctrl_c) return false;
  source_->next_key(false);
  return true;
}

int Keyboard::read_char() {
  if (pending_scan_) {
    const int scan = *pending_scan_;
    pending_scan_.reset();
    return scan;
  }
  const std::uint16_t code = read_key();
  const int ch = code & 0xFF;
  if (ch == 0) pending_scan_ = static_cast<std::uint8_t>(code >> 8);
  return ch;
}

int Keyboard::read_char_echo() {
  const bool second_half = pending_scan_.has_value();
  if (!second_half) {
    // Read here rather than through read_char, to see the whole key code:
    // Ctrl+C is told from other 0x03 bytes by its scan code.
    const std::uint16_t code = read_key();
    end_run_at_ctrl_c(code);
    const int ch = code & 0xFF;
    if (ch == 0) {
      pending_scan_ = static_cast<std::uint8_t>(code >> 8);
      return 0;  // the 0 and the scan code of an extended key are not shown
    }
    console_.write_char(static_cast<char>(ch));
    return ch;
  }
  return read_char();
}

void Keyboard::end_run_at_ctrl_c(std::uint16_t code) {
  if (code != key::ctrl_c) return;
  console_.write_text("^C\r\n");
  note_ending_signal(SIGINT);
  check_signals();
}

}  // namespace platform
