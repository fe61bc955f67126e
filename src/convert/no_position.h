#ifndef TRELLISK_CONVERT_NO_POSITION_H_
#define TRELLISK_CONVERT_NO_POSITION_H_

#include <cstddef>
#include <cstdint>

namespace trellisk::convert {

// A position (of a column, a cell or an entry) that is not there. It is
// larger than every real one, so a bounds check turns it away as well.
inline constexpr size_t kNoPosition = SIZE_MAX;

}  // namespace trellisk::convert

#endif  // TRELLISK_CONVERT_NO_POSITION_H_
