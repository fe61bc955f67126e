#include "csv/row.h"

#include <algorithm>

namespace trellisk::csv {
namespace {

// Makes `v`, of which the first `used` elements count, at least `n` long.
// While a record is put together it grows by half at least; an empty one
// is let go first and made just `n` long, so that the largest record's
// room is its size and no old copy is held beside it.
template <typename T>
void Grow(std::vector<T>* v, size_t used, size_t n) {
  if (used == 0) {
    std::vector<T>().swap(*v);
    v->resize(n);
  } else {
    v->resize(std::max(n, v->size() + v->size() / 2 + 16));
  }
}

}  // namespace

void Row::GrowBytes(size_t n) { Grow(&bytes_, stored_, n); }

void Row::GrowRuns(size_t n) { Grow(&runs_, size_, n); }

}  // namespace trellisk::csv
