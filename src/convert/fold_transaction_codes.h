#ifndef TRELLISK_CONVERT_FOLD_TRANSACTION_CODES_H_
#define TRELLISK_CONVERT_FOLD_TRANSACTION_CODES_H_

#include <cstddef>
#include <vector>

#include "convert/header_detection.h"
#include "convert/no_position.h"
#include "convert/row_io.h"
#include "csv/byte_buffer.h"
#include "csv/reader.h"
#include "csv/row.h"
#include "csv/writer.h"
#include "platform/env.h"

namespace trellisk::convert {

// The fold's columns, classed once from the header as FoldTransactionCodes
// describes.
struct FoldLayout {
  // One byte a column, as a long header may have millions of them.
  enum class ColumnClass : unsigned char { kSpillOver, kCode, kOrdinary };
  std::vector<ColumnClass> classes;       // by position in the names
  size_t last_code_column = kNoPosition;  // kNoPosition: no code column
  size_t width = 0;                       // the header row's: every output record's
};

// The layout for `headerRow`, whose columns are classed by `names`, the
// transformedHeaderRow.
FoldLayout LayOutFold(const csv::Row& headerRow, const csv::Row& names);

// Folds `row` by `layout` into one output record, which it ends (and so
// flushes) through `record`. The folded text is built in `folded`, which
// grows to the longest row's and is to be handed to every row.
void FoldRecord(const FoldLayout& layout, const csv::Row& row, csv::ByteBuffer* folded,
                OutputRecord& record);

// The transaction-code folding: writes `headerRow`, then one record per row
// left in `reader`, as wide as `headerRow`; a blank row (every cell empty
// after trimming) carries nothing and is skipped. Columns are classed by the
// trimmed name at their position in `transformedHeaderRow`; a cell beyond
// that row's width has the empty name.
//   - empty name (spill-over): "," and the cell as read are appended to the
//     folded text; the output cell stays empty;
//   - "transaction_codes" (code column): a double-quote character and the
//     cell as read are appended to the folded text;
//   - any other name: the trimmed cell, at its own position.
// The folded text then replaces the cell of the last code cell the record
// reached, or, if it reached none, of the header's last code column; with no
// code column in the header it is dropped. Each record is flushed on its own;
// the header's rows are let go once the columns are classed and the header
// is written.
// A read failure of the input or a failed write or flush ends the process
// through FatalErr. The mode is LayOutFold, then FoldRecord for each row.
//
// bench/count finds the mode's own instructions by this function's name: a
// rename renames it there too.
void FoldTransactionCodes(platform::Env& env, HeaderDetection detection, csv::Reader& reader,
                          csv::Writer& writer);

}  // namespace trellisk::convert

#endif  // TRELLISK_CONVERT_FOLD_TRANSACTION_CODES_H_
