// The DOS environment of the process: NAME=value strings in the order they
// were set, names in upper case, in a block of fixed size as COMMAND.COM
// keeps it. It starts from a small DOS set (COMSPEC, PATH, PROMPT), never
// from the host's environment, and a batch file's SET lasts for the rest of
// the run. Includes nothing of the project but base.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class DosEnvironment {
 public:
  // The bytes of the block: every NAME=value with its 0, and the 0 that ends
  // the list. DOS's default of 256 bytes is too small for installers that
  // set several paths; 1024 is what their READMEs asked for (/E:1024).
  static constexpr std::size_t default_size = 1024;

  // COMSPEC=C:\COMMAND.COM, PATH=C:\DOS and PROMPT=$P$G.
  explicit DosEnvironment(std::size_t size = default_size);

  // The value of name (any case); nullopt when it is not set.
  std::optional<std::string> get(std::string_view name) const;
  // Sets name (upper-cased) to value, or removes it when value is empty. A
  // name set again moves to the end of the block, as under DOS. False when the block has
  // no room for it ("Out of environment space"); nothing changes then.
  [[nodiscard]] bool set(std::string_view name, std::string_view value);

  // The strings in the order of the block, as SET lists them.
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }
  // The block as a program's environment segment holds it:
  // NAME=value\0NAME=value\0\0 (a block with no strings is a single 0).
  std::vector<std::uint8_t> block() const;
  // Bytes the block takes now, and the most it may take.
  std::size_t used() const;
  std::size_t size() const { return size_; }

 private:
  std::size_t size_;
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace platform
