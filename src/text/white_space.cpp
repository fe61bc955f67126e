#include "text/white_space.h"

namespace trellisk::text {

namespace internal {

// Every multi-byte member has its lead byte in C2, E1, E2 or E3, and each
// is matched as a whole sequence, so a truncated one is never white space.
size_t MultiByteWhiteSpaceLength(std::string_view s) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  switch (b(0)) {
    case 0xC2:  // U+0085, U+00A0
      return s.size() >= 2 && (b(1) == 0x85 || b(1) == 0xA0) ? 2 : 0;
    case 0xE1:  // U+1680
      return s.size() >= 3 && b(1) == 0x9A && b(2) == 0x80 ? 3 : 0;
    case 0xE2:
      if (s.size() < 3) return 0;
      if (b(1) == 0x80) {
        // U+2000..U+200A, U+2028, U+2029, U+202F
        const unsigned char c = b(2);
        return (c >= 0x80 && c <= 0x8A) || c == 0xA8 || c == 0xA9 || c == 0xAF ? 3 : 0;
      }
      return b(1) == 0x81 && b(2) == 0x9F ? 3 : 0;  // U+205F
    case 0xE3:                                      // U+3000
      return s.size() >= 3 && b(1) == 0x80 && b(2) == 0x80 ? 3 : 0;
    default:
      return 0;
  }
}

}  // namespace internal

size_t WhiteSpaceLengthAtEnd(std::string_view s) {
  if (s.empty()) return 0;
  const auto last = static_cast<unsigned char>(s.back());
  if (last < 0x80) return last == ' ' || (last >= 0x09 && last <= 0x0D) ? 1 : 0;
  // A multi-byte member ends in a continuation byte and starts with a byte
  // that never continues a sequence, so trying both lengths from the end
  // finds the same character that decoding from the start would.
  if (s.size() >= 2 && internal::MultiByteWhiteSpaceLength(s.substr(s.size() - 2)) == 2) return 2;
  if (s.size() >= 3 && internal::MultiByteWhiteSpaceLength(s.substr(s.size() - 3)) == 3) return 3;
  return 0;
}

}  // namespace trellisk::text
