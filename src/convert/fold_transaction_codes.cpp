#include "convert/fold_transaction_codes.h"

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "convert/no_position.h"
#include "convert/row_io.h"
#include "csv/row.h"
#include "text/trim.h"

namespace trellisk::convert {
namespace {

enum class ColumnClass { kSpillOver, kCode, kOrdinary };

}  // namespace

void FoldTransactionCodes(platform::Env& env, const HeaderDetection& detection, csv::Reader& reader,
                          csv::Writer& writer) {
  const csv::Row& names = detection.transformedHeaderRow;
  std::vector<ColumnClass> classes(names.size());
  size_t last_code_column = kNoPosition;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string_view name = text::Trim(names[i]);
    if (name.empty()) {
      classes[i] = ColumnClass::kSpillOver;
    } else if (name == "transaction_codes") {
      classes[i] = ColumnClass::kCode;
      last_code_column = i;
    } else {
      classes[i] = ColumnClass::kOrdinary;
    }
  }

  WriteRow(env, writer, detection.headerRow);
  const size_t width = detection.headerRow.size();
  std::vector<std::string_view> dataRow(width);
  // The folded text of a row. It is never longer than the row's stored
  // bytes and one separator per cell, and is built in one buffer that grows
  // to the longest row's and serves every row.
  std::vector<char> folded;
  csv::Row row;
  while (ReadNonBlankRow(env, reader, &row)) {
    if (folded.size() < row.stored() + row.size()) folded.resize(row.stored() + row.size());
    char* out = folded.data();
    // A record that reaches no code cell still has its folded text placed:
    // in the header's last code column, never over the first column.
    size_t transactionCodeIndex = last_code_column;
    for (size_t i = 0; i < width; ++i) {
      dataRow[i] = i < row.size() && classes[i] == ColumnClass::kOrdinary ? text::Trim(row[i])
                                                                          : std::string_view();
    }
    for (size_t i = 0; i < row.size(); ++i) {
      // A cell beyond the header has no name: it is spill-over.
      const ColumnClass column = i < classes.size() ? classes[i] : ColumnClass::kSpillOver;
      if (column == ColumnClass::kOrdinary) continue;
      if (column == ColumnClass::kCode) transactionCodeIndex = i;
      *out++ = column == ColumnClass::kCode ? '"' : ',';
      const std::string_view cell = row[i];
      if (!cell.empty()) std::memcpy(out, cell.data(), cell.size());
      out += cell.size();
    }
    if (transactionCodeIndex < width) {
      dataRow[transactionCodeIndex] = std::string_view(folded.data(), out - folded.data());
    }
    WriteRow(env, writer, dataRow);
  }
}

}  // namespace trellisk::convert
