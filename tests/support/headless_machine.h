// A headless machine for tests: the screen in memory, keys from a queue, and
// drives mapped to fresh temporary directories that are removed afterwards.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>

#include "platform/machine/machine.h"

namespace testing_support {

class HeadlessMachine {
 public:
  // Maps each letter to its own empty temporary directory and makes
  // `current` the current drive.
  explicit HeadlessMachine(std::initializer_list<char> drives = {'A', 'C'}, char current = 'A');
  ~HeadlessMachine();
  HeadlessMachine(const HeadlessMachine&) = delete;
  HeadlessMachine& operator=(const HeadlessMachine&) = delete;

  platform::Machine& machine() { return platform::machine(); }
  platform::Console& console() { return platform::console(); }
  platform::KeyQueue& keys() { return *keys_; }
  // The host directory of a drive letter.
  std::filesystem::path dir(char drive) const;
  // Writes a host file below a drive's directory (binary, exactly as given).
  void write_file(char drive, const std::string& relative, const std::string& bytes) const;
  std::string read_file(char drive, const std::string& relative) const;

 private:
  std::filesystem::path root_;
  platform::KeyQueue* keys_ = nullptr;
};

}  // namespace testing_support
