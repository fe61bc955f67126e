/*
 * Checks UTF-8 decoding in three steps. A table fixes the result for chosen sequences, valid and
 * broken. A sweep over every pair of first two bytes then compares the two surrogate policies with
 * each other, not with known characters, so it relies on the table for correct values. Last, the
 * pointer-taking text form is checked on its own.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace trellisk::text {
namespace {

struct SequenceCase {
  const char* name;
  std::string_view bytes;
  Surrogates surrogates;
  bool valid;
  char32_t c;  // when valid
  // Never 0 in the table: for invalid input it is the size of the rejected prefix, such as 2 for
  // E2 82 at the end of input.
  size_t length;
};

TEST(DecodeUtf8Sequence, GivesTheCharacterOrTheMaximalSubpart) {
  constexpr Surrogates kReject = Surrogates::kReject;
  constexpr Surrogates kKeep = Surrogates::kKeep;
  // A second byte out of range for its lead is not part of the prefix: after F4 it may be at most
  // 8F, so F4 90 80 80 is rejected with length 1, while F0 9F 98 before z gives 3.
  const SequenceCase kCases[] = {
      {"ascii", "az", kReject, true, U'a', 1},
      {"two bytes", "\xC3\xA9z", kReject, true, U'\u00E9', 2},
      {"three bytes", "\xE2\x82\xAC", kReject, true, U'\u20AC', 3},
      {"largest code point", "\xF4\x8F\xBF\xBF", kReject, true, U'\U0010FFFF', 4},
      {"last before the surrogates", "\xED\x9F\xBF", kReject, true, U'\uD7FF', 3},
      {"encoded surrogate as text", "\xED\xA0\x80", kReject, false, 0, 1},
      {"encoded surrogate in a file name", "\xED\xA0\x80", kKeep, true, 0xD800, 3},
      {"encoded low surrogate in a file name", "\xED\xBF\xBF", kKeep, true, 0xDFFF, 3},
      {"lone continuation byte", "\x80z", kReject, false, 0, 1},
      {"byte that starts nothing", "\xC0\x80", kKeep, false, 0, 1},
      {"overlong three bytes", "\xE0\x80\x80", kKeep, false, 0, 1},
      {"above the largest code point", "\xF4\x90\x80\x80", kKeep, false, 0, 1},
      {"three bytes cut short at the end", "\xE2\x82", kReject, false, 0, 2},
      {"four bytes cut short by ascii", "\xF0\x9F\x98z", kKeep, false, 0, 3},
      {"cut short by a new lead", "\xC3\xC3\xA9", kReject, false, 0, 1},
  };
  for (const SequenceCase& c : kCases) {
    const Utf8Sequence got = DecodeUtf8Sequence(c.bytes, c.surrogates);
    EXPECT_EQ(got.valid, c.valid) << c.name;
    if (c.valid) {
      EXPECT_EQ(got.c, c.c) << c.name;
    }
    EXPECT_EQ(got.length, c.length) << c.name;
  }
}

// The two policies part only where the first two bytes are ED A0..BF: every
// other start of a sequence decodes the same whichever the caller chose.
TEST(DecodeUtf8Sequence, PoliciesDifferOnlyOnEncodedSurrogates) {
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      // With the two leading bytes these make inputs of 2, 3 and 4 bytes, up to the longest valid
      // sequence.
      for (const std::string_view tail : {"", "\x80", "\x80\x80"}) {
        // Braces make a string of these two bytes; parentheses would pick the count-and-character
        // constructor.
        const std::string bytes =
            std::string{static_cast<char>(first), static_cast<char>(second)} + std::string(tail);
        const Utf8Sequence text = DecodeUtf8Sequence(bytes, Surrogates::kReject);
        const Utf8Sequence name = DecodeUtf8Sequence(bytes, Surrogates::kKeep);
        const bool surrogate = first == 0xED && second >= 0xA0 && second <= 0xBF;
        // Runs only when an assertion fails, so passing cases build no message.
        const auto where = [&] {
          return ::testing::Message() << std::hex << first << " " << second << " and "
                                      << tail.size() << " continuation bytes";
        };
        if (surrogate) {
          ASSERT_FALSE(text.valid) << where();
          ASSERT_EQ(text.length, 1u) << where();
          // Without a tail, ED A0 is an unfinished surrogate, rejected as 2 bytes; one 80
          // completes it at 3, and a second 80 is left over.
          ASSERT_EQ(name.valid, !tail.empty()) << where();
          ASSERT_EQ(name.length, tail.empty() ? 2u : 3u) << where();
        } else {
          ASSERT_EQ(text.valid, name.valid) << where();
          ASSERT_EQ(text.length, name.length) << where();
          if (text.valid) {
            ASSERT_EQ(text.c, name.c) << where();
          }
        }
      }
    }
  }
}

// DecodeUtf8, the text form: the character's length, or 0 where the
// sequence is not valid text.
TEST(DecodeUtf8, ReturnsZeroWhereTextHasNoCharacter) {
  char32_t c = 0;
  EXPECT_EQ(DecodeUtf8("\xF0\x9F\x98\x80", &c), 4u);
  EXPECT_EQ(c, U'\U0001F600');
  // DecodeUtf8Sequence rejects these same bytes with lengths 1 and 2; here both become 0.
  EXPECT_EQ(DecodeUtf8("\xED\xA0\x80", &c), 0u);
  EXPECT_EQ(DecodeUtf8("\xE2\x82", &c), 0u);
}

}  // namespace
}  // namespace trellisk::text
