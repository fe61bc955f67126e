#include "fnv1a.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace trellisk::fuzz {
namespace {

// The published FNV-1a values: a fuzz input must replay with the same read
// sizes from one build to the next.
TEST(Fnv1aTest, GivesThePublishedValues) {
  struct Case {
    std::string_view in;
    uint64_t want;
  };
  static constexpr Case kCases[] = {
      {"", 0xcbf29ce484222325},
      {"a", 0xaf63dc4c8601ec8c},
      {"foobar", 0x85944171f73967e8},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Fnv1a(c.in), c.want) << '"' << c.in << '"';
  }
}

}  // namespace
}  // namespace trellisk::fuzz
