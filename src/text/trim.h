#ifndef TRELLISK_TEXT_TRIM_H_
#define TRELLISK_TEXT_TRIM_H_

#include <string_view>

namespace trellisk::text {

namespace internal {
// Trim for a text that starts or ends with a byte that may belong to white
// space.
std::string_view TrimEnds(std::string_view s);
}  // namespace internal

// `s` without the white space (see white_space.h) at both ends. The result
// views `s`; nothing between the ends changes.
inline std::string_view Trim(std::string_view s) {
  if (s.empty()) return s;
  // White space starts with a byte up to 0x20 or from 0x80 and ends with
  // one of them too, so most texts are settled by their first and last byte.
  const auto first = static_cast<unsigned char>(s.front());
  const auto last = static_cast<unsigned char>(s.back());
  if (first > 0x20 && first < 0x80 && last > 0x20 && last < 0x80) return s;
  return internal::TrimEnds(s);
}

}  // namespace trellisk::text

#endif  // TRELLISK_TEXT_TRIM_H_
