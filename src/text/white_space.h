#ifndef TRELLISK_TEXT_WHITE_SPACE_H_
#define TRELLISK_TEXT_WHITE_SPACE_H_

#include <cstddef>
#include <string_view>

namespace trellisk::text {

// White space is the 25 characters of Unicode's White_Space property:
// U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028,
// U+2029, U+202F, U+205F and U+3000, and only in their UTF-8 form: a lone
// 0x85 or 0xA0 byte is not white space. U+FEFF, U+180E and U+200B are not.

namespace internal {
// WhiteSpaceLengthAtStart for a `s` whose first byte is 0x80 or above.
size_t MultiByteWhiteSpaceLength(std::string_view s);
}  // namespace internal

// Whether `byte` can be the first or the last byte of a white-space
// character: each starts with a byte up to 0x20 or from 0x80 and ends with
// one too, so a text whose end bytes are neither has no white space there.
constexpr bool MayBoundWhiteSpace(char byte) {
  return static_cast<unsigned char>(byte - 0x21) >= 0x5F;
}

// Bytes taken by the white-space character that starts `s`, or 0 if `s`
// does not start with one.
inline size_t WhiteSpaceLengthAtStart(std::string_view s) {
  if (s.empty()) return 0;
  const auto c = static_cast<unsigned char>(s[0]);
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D) ? 1 : 0;
  return internal::MultiByteWhiteSpaceLength(s);
}

// Bytes taken by the white-space character that ends `s`, or 0.
size_t WhiteSpaceLengthAtEnd(std::string_view s);

// True when `s` starts with a white-space character.
inline bool StartsWithWhiteSpace(std::string_view s) { return WhiteSpaceLengthAtStart(s) != 0; }

}  // namespace trellisk::text

#endif  // TRELLISK_TEXT_WHITE_SPACE_H_
