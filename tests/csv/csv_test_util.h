#ifndef TRELLISK_TESTS_CSV_CSV_TEST_UTIL_H_
#define TRELLISK_TESTS_CSV_CSV_TEST_UTIL_H_

#include <string>
#include <vector>

#include "csv/row.h"

namespace trellisk::csv {

// The cells of `row` as strings, for readable comparisons.
inline std::vector<std::string> Cells(const Row& row) {
  std::vector<std::string> cells;
  for (size_t i = 0; i < row.size(); ++i) cells.emplace_back(row[i]);
  return cells;
}

}  // namespace trellisk::csv

#endif  // TRELLISK_TESTS_CSV_CSV_TEST_UTIL_H_
