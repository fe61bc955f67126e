#ifndef TRELLISK_TEXT_TRIM_H_
#define TRELLISK_TEXT_TRIM_H_

#include <string_view>

namespace trellisk::text {

// `s` without the white space (see white_space.h) at both ends. The result
// views `s`; nothing between the ends changes.
std::string_view Trim(std::string_view s);

}  // namespace trellisk::text

#endif  // TRELLISK_TEXT_TRIM_H_
