#ifndef TRELLISK_TEXT_UTF8_H_
#define TRELLISK_TEXT_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace trellisk::text {

// U+FFFD REPLACEMENT CHARACTER in UTF-8.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// U+FEFF in UTF-8: at the very start of a CSV file, the signature that
// marks it as UTF-8 (a byte-order mark).
inline constexpr std::string_view kUtf8Signature = "\xEF\xBB\xBF";

// Decodes the character that starts the non-empty `s`. Returns its length in
// bytes and stores it in `*c`, or returns 0 when the first byte does not
// start a valid sequence: a stray continuation byte, an overlong form, an
// encoded surrogate, a value above U+10FFFF or a truncated sequence.
size_t DecodeUtf8(std::string_view s, char32_t* c);

// Appends the UTF-8 form of `c` (at most U+10FFFF).
void AppendUtf8(char32_t c, std::string* out);

}  // namespace trellisk::text

#endif  // TRELLISK_TEXT_UTF8_H_
