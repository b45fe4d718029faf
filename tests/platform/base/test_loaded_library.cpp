// Libraries loaded by soname when first needed: the calls found, or the
// message the user reads.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "platform/base/loaded_library.h"

namespace {

using platform::load_library;
using platform::LibraryMessages;

constexpr LibraryMessages messages{
    .not_loaded = "needs libnothing (", .after_reason = ")", .lacks_calls = "lacks its calls"};

TEST(LoadedLibrary, FillsEveryCallFromTheLibrary) {
  std::size_t (*length)(const char*) = nullptr;
  int (*compare)(const char*, const char*) = nullptr;
  const auto loaded =
      load_library("libc.so.6", {{"strlen", length}, {"strcmp", compare}}, messages);
  ASSERT_TRUE(loaded) << loaded.error;
  ASSERT_NE(length, nullptr);
  ASSERT_NE(compare, nullptr);
  EXPECT_EQ(length("four"), 4u);
  EXPECT_LT(compare("a", "b"), 0);
}

TEST(LoadedLibrary, AMissingLibraryGivesTheLoadersReasonInsideTheMessage) {
  void (*call)() = nullptr;
  const auto loaded = load_library("libno-such-library.so.9", {{"anything", call}}, messages);
  ASSERT_FALSE(loaded);
  const std::string& e = loaded.error;
  EXPECT_EQ(e.rfind("needs libnothing (", 0), 0u) << e;
  EXPECT_NE(e.find("libno-such-library.so.9"), std::string::npos) << e;
  EXPECT_EQ(e.back(), ')') << e;
  EXPECT_EQ(call, nullptr);
}

TEST(LoadedLibrary, ALibraryWithoutOneOfTheCallsIsRefused) {
  std::size_t (*length)(const char*) = nullptr;
  void (*missing)() = nullptr;
  const auto loaded = load_library(
      "libc.so.6", {{"strlen", length}, {"no_such_call_in_the_c_library", missing}}, messages);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error, "lacks its calls");
}

}  // namespace
