#ifndef TRELLISK_PLATFORM_UTF16_H_
#define TRELLISK_PLATFORM_UTF16_H_

#include <string>
#include <string_view>

// The one place where the program's UTF-8 text meets the UTF-16 of the
// Windows wide-character calls. Kept free of system headers so that it builds
// and is tested on every platform.
//
// Policy. A file name on Windows is any sequence of 16-bit units, and may hold
// a surrogate without its partner. Such a unit is carried through the program
// in the three-byte form UTF-8 would give its value (ED A0..BF 80..BF), and
// converted back to the same unit, so that the file can still be opened,
// created and moved. Everything else that is not well-formed becomes U+FFFD.

namespace trellisk::platform {

// UTF-8 to UTF-16. Well-formed UTF-8 converts exactly; a three-byte sequence
// that encodes a surrogate becomes that unit. Every other ill-formed sequence
// becomes one U+FFFD per maximal subpart (the longest start of a well-formed
// sequence; a byte that starts none is a subpart of its own), so "\xE2\x82"
// gives one U+FFFD and "\xC0\x80" two.
std::u16string Utf8ToUtf16(std::string_view utf8);

// UTF-16 to UTF-8. A surrogate pair becomes one four-byte sequence; a
// surrogate without its partner becomes the three-byte form of its own value.
// Nothing is lost: Utf8ToUtf16(Utf16ToUtf8(s)) == s for every `s`.
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace trellisk::platform

#endif  // TRELLISK_PLATFORM_UTF16_H_
