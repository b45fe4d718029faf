// A run killed in the middle of its start, for what such a run leaves
// behind for the next one to clear.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/dos/dos_testing.h"

namespace testing_support {

// Runs body() in a forked child that is killed (SIGKILL) the moment it has
// made its private folder, before it can mark the folder as its own;
// success when the child died so.
inline ::testing::AssertionResult killed_once_its_private_folder_is_made(
    const std::function<void()>& body) {
  const pid_t killed = fork();
  if (killed == 0) {
    platform::dos_testing::set_private_folder_made_hook(
        [](const std::string&) { ::kill(::getpid(), SIGKILL); });
    body();
    _exit(0);
  }
  if (killed < 0) return ::testing::AssertionFailure() << "fork failed";
  int status = 0;
  if (waitpid(killed, &status, 0) != killed) return ::testing::AssertionFailure() << "no child";
  if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
    return ::testing::AssertionFailure() << "the child was not killed: status " << status;
  return ::testing::AssertionSuccess();
}

}  // namespace testing_support
