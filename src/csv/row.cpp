#include "csv/row.h"

namespace trellisk::csv {

void Row::Truncate(size_t n) {
  if (n >= size_) return;
  const_iterator cut = begin();
  size_t longs = 0;  // among the cells kept
  for (size_t i = 0; i < n; ++i, ++cut) {
    if ((*cut).size() >= kLong) ++longs;
  }
  stored_ = static_cast<size_t>(cut.at_ - bytes_.data());
  longs_.resize(longs);
  size_ = n;
  EndCells();
}

}  // namespace trellisk::csv
