#ifndef TRELLISK_TEXT_TRIM_H_
#define TRELLISK_TEXT_TRIM_H_

#include <string_view>

#include "text/white_space.h"

namespace trellisk::text {

namespace internal {
// Trim for a text that starts or ends with a byte that may belong to white
// space.
std::string_view TrimEnds(std::string_view s);
}  // namespace internal

// `s` without the white space (see white_space.h) at both ends. The result
// views `s`; nothing between the ends changes.
inline std::string_view Trim(std::string_view s) {
  if (s.empty() || (!MayBoundWhiteSpace(s.front()) && !MayBoundWhiteSpace(s.back()))) return s;
  return internal::TrimEnds(s);
}

// Whether `s` is blank: empty after trimming.
inline bool IsBlank(std::string_view s) { return Trim(s).empty(); }

}  // namespace trellisk::text

#endif  // TRELLISK_TEXT_TRIM_H_
