// The real install program run without a terminal on a copy of the sample
// distribution disk: drive A the disk, drive C empty, the headless screen
// dumped to a file and the keys taken from a key script.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace install_testing {

class SampleDiskRun : public ::testing::Test {
 protected:
  explicit SampleDiskRun(const char* tree_name) : tree(tree_name) {}
  void SetUp() override {
    std::filesystem::copy(testing_support::build_path("examples/disk"), root / "A",
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(root / "C");
  }
  // The settings of a run on the key script keys.
  std::map<std::string, std::string> settings(const std::string& keys) const {
    std::ofstream(root / "keys.txt") << keys;
    return {{"WINLIB_SCREEN", "headless"},
            {"WINLIB_KEYS", (root / "keys.txt").string()},
            {"WINLIB_SCREEN_DUMP", (root / "screen.txt").string()},
            {"WINLIB_DRIVES", "A=" + (root / "A").string() + ",C=" + (root / "C").string()}};
  }
  // The screen as the run left it.
  std::string dump() const { return testing_support::read_text(root / "screen.txt"); }

  testing_support::TempTree tree;
  std::filesystem::path root = tree.root();
};

}  // namespace install_testing
