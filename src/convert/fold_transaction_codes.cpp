#include "convert/fold_transaction_codes.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "convert/key_text.h"
#include "convert/row_io.h"
#include "csv/row.h"

namespace trellisk::convert {
namespace {

enum class ColumnClass { kSpillOver, kCode, kOrdinary };

}  // namespace

void FoldTransactionCodes(platform::Env& env, const HeaderDetection& detection, csv::Reader& reader,
                          csv::Writer& writer) {
  const csv::Row& names = detection.transformedHeaderRow;
  std::vector<ColumnClass> classes(names.size());
  constexpr size_t kNoColumn = static_cast<size_t>(-1);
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
  csv::Row row;
  std::vector<std::string_view> out(width);
  std::string folded;
  while (ReadRow(env, reader, &row)) {
    out.assign(width, std::string_view());
    folded.clear();
    size_t code_index = last_code_column;
    const auto class_of = [&](size_t i) {
      return i < classes.size() ? classes[i] : ColumnClass::kSpillOver;
    };
    for (size_t i = 0; i < row.size();) {
      const ColumnClass c = class_of(i);
      if (c == ColumnClass::kOrdinary) {
        if (i < width) out[i] = TrimCell(row[i]);
        ++i;
        continue;
      }
      // A code or spill-over cell and the spill-over cells right after it:
      // its mark, then the cells joined by commas, which is each spill-over
      // cell's comma and text.
      folded.push_back(c == ColumnClass::kCode ? '"' : ',');
      if (c == ColumnClass::kCode) code_index = i;
      size_t end = i + 1;
      while (end < row.size() && class_of(end) == ColumnClass::kSpillOver) ++end;
      folded.append(row.Joined(i, end));
      i = end;
    }
    if (code_index < width) out[code_index] = folded;
    WriteRow(env, writer, out);
  }
}

}  // namespace trellisk::convert
