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

// Whether the three-byte form of a surrogate value U+D800..U+DFFF
// (ED A0..BF 80..BF) decodes. Text rejects it, as UTF-8 does. File names
// keep it: a Windows name may hold an unpaired surrogate, which must survive
// the trip through UTF-8 and back (platform/utf16.h).
enum class Surrogates { kReject, kKeep };

// What starts a non-empty byte string: a character, or bytes that start none.
struct Utf8Sequence {
  bool valid;
  char32_t c;     // the character, when `valid`
  size_t length;  // when `valid`, the character's bytes; else the maximal
                  // subpart's (the longest start of a valid sequence, or the
                  // one byte that starts none), at least 1
};

// Decodes the start of the non-empty `s`. Not valid: a stray continuation
// byte, an overlong form, a value above U+10FFFF, a truncated sequence, and
// an encoded surrogate under Surrogates::kReject.
Utf8Sequence DecodeUtf8Sequence(std::string_view s, Surrogates surrogates);

// Decodes the character that starts the non-empty `s` as text. Returns its
// length in bytes and stores it in `*c`, or returns 0 when the first byte
// does not start a valid sequence (encoded surrogates included).
inline size_t DecodeUtf8(std::string_view s, char32_t* c) {
  const Utf8Sequence sequence = DecodeUtf8Sequence(s, Surrogates::kReject);
  if (!sequence.valid) return 0;
  *c = sequence.c;
  return sequence.length;
}

// Appends the UTF-8 form of `c` (at most U+10FFFF). A surrogate value gives
// its three-byte form.
void AppendUtf8(char32_t c, std::string* out);

// The UTF-16 surrogates: a high one followed by a low one encodes one
// character above U+FFFF; either one alone encodes nothing.
constexpr bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The character that the pair `high`, `low` encodes.
constexpr char32_t CombineSurrogates(char32_t high, char32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

}  // namespace trellisk::text

#endif  // TRELLISK_TEXT_UTF8_H_
