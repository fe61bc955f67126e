#ifndef TRELLISK_TEXT_WHITE_SPACE_H_
#define TRELLISK_TEXT_WHITE_SPACE_H_

#include <cstddef>
#include <string_view>

namespace trellisk::text {

// White space is the 25 characters of Unicode's White_Space property, and
// only in their UTF-8 form: a lone 0x85 or 0xA0 byte is not white space.

// Bytes taken by the white-space character that starts `s`, or 0 if `s`
// does not start with one.
size_t WhiteSpaceLengthAtStart(std::string_view s);

// Bytes taken by the white-space character that ends `s`, or 0.
size_t WhiteSpaceLengthAtEnd(std::string_view s);

// True when `s` starts with a white-space character.
inline bool StartsWithWhiteSpace(std::string_view s) { return WhiteSpaceLengthAtStart(s) != 0; }

}  // namespace trellisk::text

#endif  // TRELLISK_TEXT_WHITE_SPACE_H_
