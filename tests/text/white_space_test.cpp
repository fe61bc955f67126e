#include "text/white_space.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace trellisk::text {
namespace {

struct Member {
  const char* name;
  std::string_view utf8;
};

// All 25 members of the set, in UTF-8.
constexpr Member kWhiteSpace[] = {
    {"U+0009", "\t"},           {"U+000A", "\n"},           {"U+000B", "\v"},
    {"U+000C", "\f"},           {"U+000D", "\r"},           {"U+0020", " "},
    {"U+0085", "\xC2\x85"},     {"U+00A0", "\xC2\xA0"},     {"U+1680", "\xE1\x9A\x80"},
    {"U+2000", "\xE2\x80\x80"}, {"U+2001", "\xE2\x80\x81"}, {"U+2002", "\xE2\x80\x82"},
    {"U+2003", "\xE2\x80\x83"}, {"U+2004", "\xE2\x80\x84"}, {"U+2005", "\xE2\x80\x85"},
    {"U+2006", "\xE2\x80\x86"}, {"U+2007", "\xE2\x80\x87"}, {"U+2008", "\xE2\x80\x88"},
    {"U+2009", "\xE2\x80\x89"}, {"U+200A", "\xE2\x80\x8A"}, {"U+2028", "\xE2\x80\xA8"},
    {"U+2029", "\xE2\x80\xA9"}, {"U+202F", "\xE2\x80\xAF"}, {"U+205F", "\xE2\x81\x9F"},
    {"U+3000", "\xE3\x80\x80"},
};

TEST(WhiteSpaceTest, EveryMemberIsFoundAtStartAndEnd) {
  for (const Member& m : kWhiteSpace) {
    const std::string before = std::string(m.utf8) + "x";
    // Appended rather than `"x" + std::string(...)`: GCC 12 at -O2 raises a
    // false -Wrestrict inside the library for that form.
    const std::string after = std::string("x").append(m.utf8);
    EXPECT_EQ(WhiteSpaceLengthAtStart(before), m.utf8.size()) << m.name;
    EXPECT_TRUE(StartsWithWhiteSpace(before)) << m.name;
    EXPECT_EQ(WhiteSpaceLengthAtEnd(after), m.utf8.size()) << m.name;
    // Alone, it is both the first and the last character.
    EXPECT_EQ(WhiteSpaceLengthAtStart(m.utf8), m.utf8.size()) << m.name;
    EXPECT_EQ(WhiteSpaceLengthAtEnd(m.utf8), m.utf8.size()) << m.name;
    // The shortcut that lets most text skip the lookups must let it through.
    EXPECT_TRUE(MayBoundWhiteSpace(m.utf8.front())) << m.name;
    EXPECT_TRUE(MayBoundWhiteSpace(m.utf8.back())) << m.name;
  }
}

TEST(WhiteSpaceTest, PrintableAsciiCannotBoundWhiteSpace) {
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(MayBoundWhiteSpace(static_cast<char>(c)), c <= 0x20 || c >= 0x80) << c;
  }
}

TEST(WhiteSpaceTest, OtherTextIsNotWhiteSpace) {
  struct Case {
    const char* name;
    std::string_view text;
  };
  static constexpr Case kCases[] = {
      {"empty", ""},
      {"letter", "a"},
      {"NUL", std::string_view("\0", 1)},
      {"U+0008 below the tab", "\x08"},
      {"U+000E above the carriage return", "\x0E"},
      {"U+001F", "\x1F"},
      {"lone 0x85", "\x85"},
      {"lone 0xA0", "\xA0"},
      {"lone 0xC2", "\xC2"},
      {"U+0080", "\xC2\x80"},
      {"U+FEFF byte-order mark", "\xEF\xBB\xBF"},
      {"U+180E", "\xE1\xA0\x8E"},
      {"U+200B", "\xE2\x80\x8B"},
      {"U+2027", "\xE2\x80\xA7"},
      {"U+202A", "\xE2\x80\xAA"},
      {"U+205E", "\xE2\x81\x9E"},
      {"U+3001", "\xE3\x80\x81"},
      {"U+1680 truncated to 2 bytes", "\xE1\x9A"},
      {"U+2000 truncated to 2 bytes", "\xE2\x80"},
      {"U+3000 truncated to 2 bytes", "\xE3\x80"},
      {"U+3000 truncated to 1 byte", "\xE3"},
      {"overlong U+0020", "\xC0\xA0"},
      {"overlong U+0085", "\xE0\x82\x85"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(WhiteSpaceLengthAtStart(c.text), 0u) << c.name;
    EXPECT_FALSE(StartsWithWhiteSpace(c.text)) << c.name;
    EXPECT_EQ(WhiteSpaceLengthAtEnd(c.text), 0u) << c.name;
  }
}

TEST(WhiteSpaceTest, EndNeedsTheWholeCharacter) {
  // The tail bytes of a member, after something that does not start it.
  EXPECT_EQ(WhiteSpaceLengthAtEnd("x\x80\x80"), 0u);
  EXPECT_EQ(WhiteSpaceLengthAtEnd("\xE3\x80\x80\x80"), 0u);
  EXPECT_EQ(WhiteSpaceLengthAtEnd("\xE2\xA0"), 0u);
  // A truncated sequence before a complete member does not hide it.
  EXPECT_EQ(WhiteSpaceLengthAtEnd("\xE2\x80\xC2\xA0"), 2u);
  EXPECT_EQ(WhiteSpaceLengthAtStart("\xC2\xA0\xE2\x80"), 2u);
}

}  // namespace
}  // namespace trellisk::text
