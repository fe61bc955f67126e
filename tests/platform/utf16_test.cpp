/*
 * Pins down the conversion between UTF-8 and UTF-16 in both directions, with tables for chosen
 * inputs and a loop over the whole code space. The rule behind the cases is that unpaired
 * surrogates are kept, each as three bytes, while other malformed UTF-8 turns into U+FFFD. UTF-16
 * therefore survives a trip through UTF-8 and back, whereas malformed UTF-8 does not come back as
 * it was.
 */
#include "platform/utf16.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace trellisk::platform {
namespace {

// Shows a UTF-16 text as hex units, so that a failure message is readable.
std::string Units(std::u16string_view s) {
  std::string shown;
  // Room for the longest unit, "FFFF " and its terminator, which take 6 bytes.
  char buf[8];
  for (char16_t u : s) {
    std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(u));
    shown += buf;
  }
  return shown;
}

// Shows bytes as hex.
std::string Bytes(std::string_view s) {
  std::string shown;
  char buf[8];
  for (char c : s) {
    // The inner cast keeps a byte from being sign-extended where char is signed: 0xC3 would
    // otherwise print as FFFFFFC3.
    std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned>(static_cast<unsigned char>(c)));
    shown += buf;
  }
  return shown;
}

// The views point into string literals, which live as long as the program. The sv suffix carries
// the length, so "a\0z" counts three characters instead of ending at the NUL.
struct DecodeCase {
  const char* name;
  std::string_view utf8;
  std::u16string_view utf16;
};

// A sequence cut short gives one U+FFFD for the part that was still valid: E2 82 at the end gives
// one. E0 80 80 gives three, because 80 can't follow E0 and each byte then stands alone.
TEST(Utf8ToUtf16Test, ConvertsWellFormedAndReplacesEachMaximalSubpart) {
  using namespace std::string_view_literals;
  static const DecodeCase kCases[] = {
      {"empty", ""sv, u""sv},
      {"ascii with NUL", "a\0z"sv, u"a\0z"sv},
      {"two bytes", "\xC3\xA9t\xC3\xA9"sv, u"\u00E9t\u00E9"sv},
      {"three bytes", "\xE2\x82\xAC"sv, u"\u20AC"sv},
      {"smallest three bytes", "\xE0\xA0\x80"sv, u"\u0800"sv},
      {"four bytes", "\xF0\x9F\x98\x80"sv, u"\xD83D\xDE00"sv},
      {"largest code point", "\xF4\x8F\xBF\xBF"sv, u"\xDBFF\xDFFF"sv},
      {"encoded high surrogate", "a\xED\xA0\x80z"sv, u"a\xD800z"sv},
      {"encoded low surrogate", "\xED\xBF\xBF"sv, u"\xDFFF"sv},
      {"encoded surrogate halves in order", "\xED\xA0\xBD\xED\xB8\x80"sv, u"\xD83D\xDE00"sv},
      {"lone continuation byte", "a\x80z"sv, u"a\uFFFDz"sv},
      {"bytes that start nothing", "\xC0\xC1\xF5\xFF"sv, u"\uFFFD\uFFFD\uFFFD\uFFFD"sv},
      {"overlong two bytes", "\xC0\x80"sv, u"\uFFFD\uFFFD"sv},
      {"overlong three bytes", "\xE0\x80\x80"sv, u"\uFFFD\uFFFD\uFFFD"sv},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF"sv, u"\uFFFD\uFFFD\uFFFD\uFFFD"sv},
      {"above the largest code point", "\xF4\x90\x80\x80"sv, u"\uFFFD\uFFFD\uFFFD\uFFFD"sv},
      {"three bytes cut short at the end", "a\xE2\x82"sv, u"a\uFFFD"sv},
      {"four bytes cut short by ascii", "\xF0\x9F\x98z"sv, u"\uFFFDz"sv},
      {"cut short by a new lead", "\xE2\x82\xC3\xA9"sv, u"\uFFFD\u00E9"sv},
      {"two bytes cut short at the end", "\xC3"sv, u"\uFFFD"sv},
  };
  for (const DecodeCase& c : kCases) {
    EXPECT_EQ(Units(Utf8ToUtf16(c.utf8)), Units(c.utf16)) << c.name;
  }
}

struct EncodeCase {
  const char* name;
  std::u16string_view utf16;
  std::string_view utf8;
};

// A high surrogate joins only a low one directly after it. In D800 D800 DC00 the first stands
// alone as ED A0 80, and the other two make U+10000, F0 90 80 80.
TEST(Utf16ToUtf8Test, EncodesPairsTogetherAndUnpairedSurrogatesAlone) {
  using namespace std::string_view_literals;
  static const EncodeCase kCases[] = {
      {"empty", u""sv, ""sv},
      {"width boundaries", u"\u007F\u0080\u07FF\u0800\uFFFF"sv,
       "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"sv},
      {"pair", u"\xD83D\xDE00"sv, "\xF0\x9F\x98\x80"sv},
      {"high surrogate at the end", u"a\xD800"sv, "a\xED\xA0\x80"sv},
      {"high surrogate before ascii",
       u"\xDBFF"
       u"z"sv,
       "\xED\xAF\xBFz"sv},
      {"low surrogate alone", u"\xDC00"sv, "\xED\xB0\x80"sv},
      {"halves in reverse order", u"\xDC00\xD800"sv, "\xED\xB0\x80\xED\xA0\x80"sv},
      {"two high surrogates then a low one", u"\xD800\xD800\xDC00"sv,
       "\xED\xA0\x80\xF0\x90\x80\x80"sv},
  };
  for (const EncodeCase& c : kCases) {
    EXPECT_EQ(Bytes(Utf16ToUtf8(c.utf16)), Bytes(c.utf8)) << c.name;
  }
}

// Every code point, and every surrogate on its own, comes back unchanged and
// takes the number of UTF-8 bytes its value calls for.
TEST(Utf16RoundTripTest, EveryCodePointAndEverySurrogateRoundTrips) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    std::u16string units;
    // This branch also takes D800 to DFFF, which puts each surrogate into the text on its own.
    if (c < 0x10000) {
      units.push_back(static_cast<char16_t>(c));
    } else {
      // For U+1F600 the offset is 0xF600: its upper bits, 0x3D, give D83D, and its lower ten,
      // 0x200, give DE00.
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
    const std::string bytes = Utf16ToUtf8(units);
    const size_t expected_size = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    // ASSERT ends the test at the first mismatch, since a broken range could otherwise report many
    // thousands.
    ASSERT_EQ(bytes.size(), expected_size) << "U+" << std::hex << static_cast<unsigned>(c);
    ASSERT_EQ(Utf8ToUtf16(bytes), units) << "U+" << std::hex << static_cast<unsigned>(c);
  }
}

// A name that mixes an unpaired surrogate with other text survives the trip
// through the program unchanged, so the file it names can still be reached.
TEST(Utf16RoundTripTest, NameWithUnpairedSurrogateRoundTrips) {
  // DC01 before D801 is the reverse of a pair, so both must stay unpaired beside the real pair
  // D83D DE00.
  const std::u16string name = u"r\u00E9sum\u00E9 \xD83D\xDE00 \xDC01\xD801.csv";
  EXPECT_EQ(Units(Utf8ToUtf16(Utf16ToUtf8(name))), Units(name));
}

}  // namespace
}  // namespace trellisk::platform
