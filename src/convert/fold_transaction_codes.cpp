#include "convert/fold_transaction_codes.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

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
    } else if (name == "transaction_codes") {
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
  std::array<std::string_view, 64> part;
  const ColumnClass* const class_of = classes.data();
  const size_t named = classes.size();
  csv::Row row;
  while (ReadNonBlankRow(env, reader, &row)) {
    if (folded.size() < row.stored()) folded.Resize(row.stored());
    char* out = folded.data();
    // A record that reaches no code cell still has its folded text placed:
    // in the header's last code column, never over the first column.
    size_t transactionCodeIndex = last_code_column;
    size_t i = 0;
    for (const std::string_view cell : row) {
      // A cell beyond the header has no name: it is spill-over.
      const ColumnClass column = i < named ? class_of[i] : ColumnClass::kSpillOver;
      if (column != ColumnClass::kOrdinary) {
        if (column == ColumnClass::kCode) transactionCodeIndex = i;
        *out++ = column == ColumnClass::kCode ? '"' : ',';
        if (!cell.empty()) std::memcpy(out, cell.data(), cell.size());
        out += cell.size();
      }
      ++i;
    }
    // The record: the trimmed ordinary cells at their positions, the folded
    // text in its column, nothing elsewhere. It goes to the writer in parts
    // of a fixed size, however wide the header.
    const std::string_view folded_text(folded.data(), out - folded.data());
    csv::Row::const_iterator cell = row.begin();
    size_t part_size = 0;
    for (i = 0; i < width; ++i) {
      const bool reached = i < row.size();
      part[part_size++] = i == transactionCodeIndex                          ? folded_text
                          : reached && class_of[i] == ColumnClass::kOrdinary ? text::Trim(*cell)
                                                                             : std::string_view();
      if (reached) ++cell;
      if (part_size == part.size()) {
        writer.WriteCells(part);
        part_size = 0;
      }
    }
    writer.WriteCells(std::span(part.data(), part_size));
    EndRow(env, writer);
  }
}

}  // namespace trellisk::convert
