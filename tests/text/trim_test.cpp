/*
 * Checks Trim by value over a table and by address on one input, and holds IsBlank to the same
 * table so that both agree on what white space is.
 */
#include "text/trim.h"

#include <gtest/gtest.h>

#include <string_view>

namespace trellisk::text {
namespace {

TEST(TrimTest, RemovesWhiteSpaceAtBothEndsOnly) {
  struct Case {
    const char* name;
    std::string_view in;
    std::string_view want;
  };
  // The literals break before c because a hex escape takes every hex digit that follows: "\xA0c"
  // would be read as one oversized escape.
  static constexpr Case kCases[] = {
      {"empty", "", ""},
      {"nothing to trim", "abc", "abc"},
      {"ASCII at both ends", " \t\r\nabc \v\f", "abc"},
      {"inner white space kept",
       "  a b\xC2\xA0"
       "c  ",
       "a b\xC2\xA0"
       "c"},
      {"white space only", " \t\xC2\xA0\xE3\x80\x80\xE2\x80\xA8", ""},
      {"multi-byte at both ends", "\xE2\x80\x83\xC2\x85name\xE1\x9A\x80\xE2\x81\x9F", "name"},
      {"lone 0xA0 kept", "\xA0name\xA0", "\xA0name\xA0"},
      {"lone 0x85 kept", "\x85 name \x85", "\x85 name \x85"},
      {"byte-order mark kept", "\xEF\xBB\xBF id ", "\xEF\xBB\xBF id"},
      {"U+200B kept",
       "\xE2\x80\x8B"
       "id\xE2\x80\x8B",
       "\xE2\x80\x8B"
       "id\xE2\x80\x8B"},
      {"U+180E kept", " \xE1\xA0\x8E ", "\xE1\xA0\x8E"},
      {"truncated sequence stops trimming", " \xE2\x80 x \xE2\x80", "\xE2\x80 x \xE2\x80"},
      {"trailing continuation bytes kept", "x \x80\x80", "x \x80\x80"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Trim(c.in), c.want) << c.name;
    // Blank means that trimming leaves nothing, which makes the empty input blank too.
    EXPECT_EQ(IsBlank(c.in), c.want.empty()) << c.name;
  }
}

TEST(TrimTest, ResultViewsTheInput) {
  const std::string_view in = "  abc ";
  const std::string_view out = Trim(in);
  // Equal pointers rule out a copy: the view starts past the two leading spaces.
  EXPECT_EQ(out.data(), in.data() + 2);
  EXPECT_EQ(out.size(), 3u);
}

}  // namespace
}  // namespace trellisk::text
