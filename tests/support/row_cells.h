#ifndef TRELLISK_TESTS_SUPPORT_ROW_CELLS_H_
#define TRELLISK_TESTS_SUPPORT_ROW_CELLS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "csv/row.h"

namespace trellisk::testing {

// The cells of `row` as strings, so that a failed comparison prints them.
inline std::vector<std::string> Cells(const csv::Row& row) {
  std::vector<std::string> cells;
  for (const std::string_view cell : row) cells.emplace_back(cell);
  return cells;
}

}  // namespace trellisk::testing

#endif  // TRELLISK_TESTS_SUPPORT_ROW_CELLS_H_
