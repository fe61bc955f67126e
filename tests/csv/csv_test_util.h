#ifndef TRELLISK_TESTS_CSV_CSV_TEST_UTIL_H_
#define TRELLISK_TESTS_CSV_CSV_TEST_UTIL_H_

#include "support/row_cells.h"

namespace trellisk::csv {

using testing::Cells;

}  // namespace trellisk::csv

#endif  // TRELLISK_TESTS_CSV_CSV_TEST_UTIL_H_
