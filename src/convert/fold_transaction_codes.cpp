#include "convert/fold_transaction_codes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "configparser/column_names.h"
#include "convert/no_position.h"
#include "convert/row_io.h"
#include "csv/byte_buffer.h"
#include "csv/row.h"
#include "text/trim.h"

namespace trellisk::convert {
namespace {

// One byte a column, as a long header may have millions of them.
enum class ColumnClass : unsigned char { kSpillOver, kCode, kOrdinary };

}  // namespace

void FoldTransactionCodes(platform::Env& env, HeaderDetection detection, csv::Reader& reader,
                          csv::Writer& writer) {
  std::vector<ColumnClass> classes;
  classes.reserve(detection.transformedHeaderRow.size());
  size_t last_code_column = kNoPosition;
  for (const std::string_view names_cell : detection.transformedHeaderRow) {
    const std::string_view name = text::Trim(names_cell);
    if (name.empty()) {
      classes.push_back(ColumnClass::kSpillOver);
    } else if (name == configparser::kTransactionCodes) {
      last_code_column = classes.size();
      classes.push_back(ColumnClass::kCode);
    } else {
      classes.push_back(ColumnClass::kOrdinary);
    }
  }

  WriteRow(env, writer, detection.headerRow);
  const size_t width = detection.headerRow.size();
  detection.ReleaseRows();
  // The folded text of a row. It is never longer than the row's stored
  // bytes (a length byte and the text of each cell), and is built in one
  // buffer that grows to the longest row's and serves every row; the room a
  // row's text does not fill is never touched.
  csv::ByteBuffer folded;
  OutputRecord record(env, writer);
  const ColumnClass* const class_of = classes.data();
  const size_t named = classes.size();
  csv::Row row;
  while (ReadNonBlankRow(env, reader, &row)) {
    if (folded.size() < row.stored()) folded.Resize(row.stored());
    char* out = folded.data();
    const auto fold = [&out](char separator, std::string_view cell) {
      *out++ = separator;
      if (!cell.empty()) std::memcpy(out, cell.data(), cell.size());
      out += cell.size();
    };
    // A record that reaches no code cell still has its folded text placed:
    // in the header's last code column, never over the first column.
    size_t transactionCodeIndex = last_code_column;
    const size_t in_names = std::min(named, row.size());
    csv::Row::const_iterator cell = row.begin();
    size_t i = 0;
    for (; i < in_names; ++i, ++cell) {
      if (class_of[i] == ColumnClass::kCode) {
        transactionCodeIndex = i;
        fold('"', *cell);
      } else if (class_of[i] == ColumnClass::kSpillOver) {
        fold(',', *cell);
      }
    }
    // A cell beyond the header has no name: it is spill-over.
    for (; cell != row.end(); ++cell) fold(',', *cell);
    // The record: the trimmed ordinary cells at their positions, the folded
    // text in its column, nothing elsewhere.
    const std::string_view folded_text(folded.data(), out - folded.data());
    const size_t reached = std::min(width, row.size());
    cell = row.begin();
    for (i = 0; i < reached; ++i, ++cell) {
      record.Add(i == transactionCodeIndex               ? folded_text
                 : class_of[i] == ColumnClass::kOrdinary ? text::Trim(*cell)
                                                         : std::string_view());
    }
    for (; i < width; ++i) record.Add(i == transactionCodeIndex ? folded_text : std::string_view());
    record.End();
  }
}

}  // namespace trellisk::convert
