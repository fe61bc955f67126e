#ifndef TRELLISK_CONVERT_FINDING_H_
#define TRELLISK_CONVERT_FINDING_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "convert/mode.h"
#include "convert/pivot_losses.h"
#include "csv/row.h"

namespace trellisk::convert {

// What the conversion found that the user is told beyond the success line,
// one NOTICE line each (console_lines). An entry's findings are listed in
// the order of this enum, which is the order their NOTICEs print in.
enum class Finding {
  // An export that lost rows for want of a record_id column: at most one of
  // these, the first that holds. (An entry that is no export at all is
  // never converted: EntryKind.)
  // A file without a record_id column whose cells are separated by ';' or
  // by tabs rather than by commas (SearchedRows).
  kSemicolons,
  kTabs,
  // The header search read rows and found no record_id column: the rows it
  // read before the header reach no output (the first 10 rows of a longer
  // file, every row of a shorter one) ...
  kRowsBeforeHeaderLost,
  // ... and in a questionnaire its answers are not told apart by patient.
  kAnswersLost,
  // A header with record_id and option columns but no question_name column
  // anywhere: the copy converted what the user meant as a questionnaire.
  kNotPivoted,
  // A pivot whose header has a record_id column, and lacks the column of
  // its answers (option), of its visits (visit_date) or of its questions
  // (question_name, found only in a row above the header) ...
  kNoOptionColumn,
  kNoVisitDateColumn,
  kNoQuestionNameColumn,
  // ... and what its rules left out (PivotLosses): columns it leaves empty,
  // answers that later ones replaced.
  kColumnsEmptied,
  kAnswersReplaced,
  // Pivot only: data rows with a non-blank cell beyond the header record's
  // width, a cell the output has no place for.
  kRowsWiderThanHeader,
};

// The fixed column names a header row holds, named exactly.
struct HeaderNames {
  bool option = false;
  bool visit_date = false;
  bool question_name = false;

  // The names of `transformedHeaderRow` (HeaderDetection's).
  static HeaderNames Of(const csv::Row& transformedHeaderRow);
};

// The first row the header search read that holds a ';', a tab or more
// than one cell. A file separated by ';' or tabs reads as rows of one cell
// each or, where its cells hold commas (a decimal comma, a quoted one), as
// rows with fewer commas between cells than ';' or tabs in them.
struct SearchedRows {
  size_t cells = 0;       // 0 until such a row was read
  size_t semicolons = 0;  // the ';' bytes in its cells
  size_t tabs = 0;        // the tab bytes in its cells

  // Takes `row`, one the search read, if it is the first such row.
  void Add(const csv::Row& row);
};

// The facts a conversion holds about its input, from which its finding is
// decided.
struct EntryFacts {
  Mode mode = Mode::kCopy;
  // The header search found a record_id column; and the reads it made, the
  // one that returned the header or met the end of input included (0 when
  // the search was skipped).
  bool record_id_found = false;
  int search_reads = 0;
  SearchedRows searched;
  HeaderNames header;
  PivotLosses pivot;  // the pivot's; none for the other modes
};

// The entry's findings, in Finding's order. For a file whose header search
// read rows and found no record_id column, the separator that `searched`
// shows or the rows (in a questionnaire, the answers) it lost. Then, where
// the header has
// a record_id column, a copy that was meant as a questionnaire or the
// pivot's missing columns and losses. Then the rows wider than the header.
std::vector<Finding> FindingsOf(const EntryFacts& facts);

}  // namespace trellisk::convert

#endif  // TRELLISK_CONVERT_FINDING_H_
