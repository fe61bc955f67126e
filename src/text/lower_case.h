#ifndef TRELLISK_TEXT_LOWER_CASE_H_
#define TRELLISK_TEXT_LOWER_CASE_H_

#include <string>
#include <string_view>

namespace trellisk::text {

// Lower-cases `s` into `*out` (replacing its content, reusing its capacity).
// A text of bytes below 0x80 only has A-Z mapped to a-z. Any other text is
// decoded as UTF-8 and each character replaced by its simple (one-to-one)
// lower-case mapping of Unicode 10.0; characters without one stay. A byte
// that is not valid UTF-8 stays as it is until the first character that
// changed, and becomes U+FFFD after it. `s` may view `*out`.
void LowerCase(std::string_view s, std::string* out);

inline std::string LowerCase(std::string_view s) {
  std::string out;
  LowerCase(s, &out);
  return out;
}

}  // namespace trellisk::text

#endif  // TRELLISK_TEXT_LOWER_CASE_H_
