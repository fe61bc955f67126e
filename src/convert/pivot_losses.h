#ifndef TRELLISK_CONVERT_PIVOT_LOSSES_H_
#define TRELLISK_CONVERT_PIVOT_LOSSES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace trellisk::convert {

// A header column, as a NOTICE names it.
struct HeaderColumn {
  size_t position = 0;  // from 0
  std::string name;     // the header's cell, trimmed; empty for a column without a name
};

// What the pivot's own rules left out of its output, for the user to be
// told; the output itself is as the rules make it.
struct PivotLosses {
  // Header columns, other than the record_id, visit_date, patient_sex,
  // question_name and option columns the layout uses, that hold a
  // non-blank cell in some data record: the output keeps them empty.
  size_t emptied_columns = 0;
  std::vector<HeaderColumn> first_emptied = {};  // the first three of them, in header order
  // Answers that a later answer to the same question of the same encounter
  // replaced, its text (as read) differing from theirs, which was not blank;
  // and the file's line (from 1) where the first replacing record starts.
  size_t replaced_answers = 0;
  int64_t first_replacing_line = 0;
  // Data records with a non-blank cell beyond the header record's width, a
  // cell the output has no place for.
  size_t rows_wider_than_header = 0;
};

}  // namespace trellisk::convert

#endif  // TRELLISK_CONVERT_PIVOT_LOSSES_H_
