#ifndef TRELLISK_TESTS_SUPPORT_READ_STEPS_H_
#define TRELLISK_TESTS_SUPPORT_READ_STEPS_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "csv/reader.h"
#include "csv/row.h"
#include "support/row_cells.h"

namespace trellisk::testing {

// One outcome of csv::Reader::Read, as a test compares it whole.
struct ReadStep {
  csv::ReadStatus status;
  std::vector<std::string> cells;
  // The record's start line; for the end of input, the line count after it.
  int64_t line;
  std::string failure = {};  // the file's error text (kFileFailure only)

  friend bool operator==(const ReadStep&, const ReadStep&) = default;
};

inline const char* StatusName(csv::ReadStatus status) {
  switch (status) {
    case csv::ReadStatus::kRow:
      return "row";
    case csv::ReadStatus::kWrongWidth:
      return "wrong width";
    case csv::ReadStatus::kEndOfInput:
      return "end of input";
    case csv::ReadStatus::kFileFailure:
      return "file failure";
  }
  return "?";
}

inline void PrintTo(const ReadStep& step, std::ostream* os) {
  *os << "{" << StatusName(step.status) << ", " << ::testing::PrintToString(step.cells) << ", line "
      << step.line;
  if (!step.failure.empty()) *os << ", " << ::testing::PrintToString(step.failure);
  *os << "}";
}

// Reads records until the `ends`-th end of input, which is the last step.
// Every Read goes into a row left holding stale cells, which it must
// replace. A reader that never ends stops after 100 steps, so that the test
// fails instead of hanging.
inline std::vector<ReadStep> ReadAll(csv::Reader& reader, int ends = 1) {
  std::vector<ReadStep> steps;
  csv::Row row{"left", "over"};
  while (ends > 0 && steps.size() < 100) {
    const csv::ReadResult result = reader.Read(&row);
    ReadStep& step = steps.emplace_back(ReadStep{result.status, Cells(row), result.line, ""});
    if (result.status == csv::ReadStatus::kFileFailure) step.failure = result.ToError().text();
    if (result.status == csv::ReadStatus::kEndOfInput) {
      step.line = reader.line_count();
      --ends;
    }
  }
  return steps;
}

}  // namespace trellisk::testing

#endif  // TRELLISK_TESTS_SUPPORT_READ_STEPS_H_
