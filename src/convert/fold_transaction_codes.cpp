#include "convert/fold_transaction_codes.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "convert/row_io.h"
#include "csv/row.h"
#include "text/trim.h"

namespace trellisk::convert {
namespace {

enum class ColumnClass { kSpillOver, kCode, kOrdinary };

constexpr size_t kNoColumn = static_cast<size_t>(-1);

}  // namespace

void FoldTransactionCodes(platform::Env& env, const HeaderDetection& detection, csv::Reader& reader,
                          csv::Writer& writer) {
  const csv::Row& names = detection.transformedHeaderRow;
  std::vector<ColumnClass> classes(names.size());
  size_t last_code_column = kNoColumn;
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
  std::vector<std::string_view> dataRow;
  std::string transaction_codes;
  csv::Row row;
  while (ReadNonBlankRow(env, reader, &row)) {
    dataRow.assign(width, std::string_view());
    transaction_codes.clear();
    // A record that reaches no code cell still has its folded text placed:
    // in the header's last code column, never over the first column.
    size_t transactionCodeIndex = last_code_column;
    for (size_t i = 0; i < row.size(); ++i) {
      // A cell beyond the header has no name: it is spill-over.
      switch (i < classes.size() ? classes[i] : ColumnClass::kSpillOver) {
        case ColumnClass::kSpillOver:
          transaction_codes += ',';
          transaction_codes += row[i];
          break;
        case ColumnClass::kCode:
          transaction_codes += '"';
          transaction_codes += row[i];
          transactionCodeIndex = i;
          break;
        case ColumnClass::kOrdinary:
          if (i < width) dataRow[i] = text::Trim(row[i]);
          break;
      }
    }
    if (transactionCodeIndex < width) dataRow[transactionCodeIndex] = transaction_codes;
    WriteRow(env, writer, dataRow);
  }
}

}  // namespace trellisk::convert
