// Runs a real program of the build without a terminal and collects what it did.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

struct ProgramRun {
  int status = -1;  // exit status, 128 + signal when killed, -1 when it did not end in time
  std::string output;  // standard output and standard error together
};

// Starts program with args in dir, with these variables added to the
// environment, stdin_text on its standard input (a pipe), and no controlling
// terminal. Kills it, and what it started, when it has not ended after
// timeout_seconds.
ProgramRun run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const std::filesystem::path& dir,
                       const std::map<std::string, std::string>& env,
                       const std::string& stdin_text = "", int timeout_seconds = 20);

// A program of this build, e.g. build_program("install").
std::filesystem::path build_program(const std::string& name);
// A file or folder of the build tree, e.g. build_path("examples/disk").
std::filesystem::path build_path(const std::string& relative);

}  // namespace testing_support
