#ifndef TRELLISK_CONVERT_FINDING_H_
#define TRELLISK_CONVERT_FINDING_H_

#include <cstddef>
#include <string_view>

#include "csv/row.h"

namespace trellisk::convert {

// What the user is told about an entry beyond its success line when it is
// no CSV export the conversion can use, or lost rows for want of a
// record_id column: at most one per entry, the first that holds in this
// order. Each has one NOTICE line (console_lines).
enum class Finding {
  kNone,
  kFolder,    // a folder, converted as an empty table
  kWorkbook,  // a zip container (PK 03 04), as spreadsheet workbooks are
  kUtf16,     // a UTF-16 byte-order mark (FF FE or FE FF)
  // A file without a record_id column whose searched rows show cells
  // separated by ';' or by tabs rather than by commas.
  kSemicolons,
  kTabs,
  // The header search read rows and found no record_id column: the rows it
  // read before the header reach no output (the first 10 rows of a longer
  // file, every row of a shorter one) ...
  kRowsBeforeHeaderLost,
  // ... and in a questionnaire its answers are not told apart by patient.
  kAnswersLost,
};

// The conversion that ran.
enum class Mode { kCopy, kFold, kPivot };

// What the rows the header search read show of the separator; a file
// separated by something else than commas reads as rows of one cell each.
struct SearchedRows {
  // The most cells one row had, and how many cells held a ';' or a tab.
  size_t widest = 0;
  size_t cells_with_semicolon = 0;
  size_t cells_with_tab = 0;

  // Adds one row the search read.
  void Add(const csv::Row& row);
};

// The facts a conversion holds about its input, from which its finding is
// decided.
struct EntryFacts {
  bool directory = false;  // a folder, which reads as an empty file
  std::string_view start;  // the input's first bytes (csv::Reader::ReadStart)
  Mode mode = Mode::kCopy;
  // The header search found a record_id column; and the reads it made, the
  // one that returned the header or met the end of input included (0 when
  // the search was skipped).
  bool record_id_found = false;
  int search_reads = 0;
  SearchedRows searched;
};

Finding FindingOf(const EntryFacts& facts);

}  // namespace trellisk::convert

#endif  // TRELLISK_CONVERT_FINDING_H_
