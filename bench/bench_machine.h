// A headless machine whose drive A is a fresh temporary directory, for the
// benchmarks: every swap-file and script transfer goes to the real disk.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/machine/machine.h"

class BenchMachine {
 public:
  BenchMachine() {
    std::string pattern = (std::filesystem::temp_directory_path() / "winlib-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
    auto m = std::make_unique<platform::Machine>();
    m->dos.map_drive(0, dir_.string());
    m->dos.select_drive(0);
    platform::install_machine(std::move(m));
  }
  ~BenchMachine() {
    platform::install_machine(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};
