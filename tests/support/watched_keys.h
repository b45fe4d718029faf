// Keys from a list for a test that looks at the machine while the program
// waits: before each key is taken, watch(k) sees the screen and disks as the
// user saw them when key k (from 0) was asked for.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/keyboard.h"

namespace testing_support {

class WatchedKeys : public platform::KeySource {
 public:
  WatchedKeys(std::vector<std::uint16_t> keys, std::function<void(std::size_t)> watch)
      : keys_(std::move(keys)), watch_(std::move(watch)) {}
  std::optional<std::uint16_t> next_key(bool) override {
    if (taken_ == keys_.size()) return std::nullopt;
    if (watch_) watch_(taken_);
    return keys_[taken_++];
  }
  bool key_waiting() override { return taken_ < keys_.size(); }
  int peek_key() override { return taken_ < keys_.size() ? keys_[taken_] : no_key_waiting; }

 private:
  std::vector<std::uint16_t> keys_;
  std::function<void(std::size_t)> watch_;
  std::size_t taken_ = 0;
};

// The key codes of plain typed characters.
inline std::vector<std::uint16_t> keys_of(const std::string& text) {
  std::vector<std::uint16_t> keys;
  for (unsigned char c : text) keys.push_back(platform::key_for_char(c));
  return keys;
}

}  // namespace testing_support
