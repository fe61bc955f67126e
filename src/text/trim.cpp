#include "text/trim.h"

#include "text/white_space.h"

namespace trellisk::text::internal {

std::string_view TrimEnds(std::string_view s) {
  while (size_t n = WhiteSpaceLengthAtStart(s)) s.remove_prefix(n);
  while (size_t n = WhiteSpaceLengthAtEnd(s)) s.remove_suffix(n);
  return s;
}

}  // namespace trellisk::text::internal
