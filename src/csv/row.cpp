#include "csv/row.h"

#include <algorithm>
#include <iterator>

namespace trellisk::csv {

std::vector<Row::LongCell>::const_iterator Row::FirstLongFrom(size_t at) const {
  return std::lower_bound(longs_.begin(), longs_.end(), at,
                          [](const LongCell& cell, size_t offset) { return cell.at < offset; });
}

size_t Row::LongLengthAt(size_t at) const { return FirstLongFrom(at)->length; }

void Row::Truncate(size_t n) {
  if (n >= size_) return;
  stored_ =
      static_cast<size_t>(std::next(begin(), static_cast<std::ptrdiff_t>(n)).at_ - bytes_.data());
  longs_.erase(FirstLongFrom(stored_), longs_.end());
  size_ = n;
  EndCells();
}

}  // namespace trellisk::csv
