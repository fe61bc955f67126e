#include "convert/fold_transaction_codes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "configparser/column_names.h"
#include "text/trim.h"

namespace trellisk::convert {
namespace {

using ColumnClass = FoldLayout::ColumnClass;

ColumnClass ClassOf(std::string_view name) {
  if (name.empty()) return ColumnClass::kSpillOver;
  return name == configparser::kTransactionCodes ? ColumnClass::kCode : ColumnClass::kOrdinary;
}

// Appends `separator` and `cell` at `out`; returns the end.
char* Fold(char separator, std::string_view cell, char* out) {
  *out++ = separator;
  if (!cell.empty()) std::memcpy(out, cell.data(), cell.size());
  return out + cell.size();
}

}  // namespace

FoldLayout LayOutFold(const csv::Row& headerRow, const csv::Row& names) {
  FoldLayout layout;
  layout.width = headerRow.size();
  layout.classes.reserve(names.size());
  for (const std::string_view name : names) {
    const ColumnClass column_class = ClassOf(text::Trim(name));
    if (column_class == ColumnClass::kCode) layout.last_code_column = layout.classes.size();
    layout.classes.push_back(column_class);
  }
  return layout;
}

void FoldRecord(const FoldLayout& layout, const csv::Row& row, csv::ByteBuffer* folded,
                OutputRecord& record) {
  // The folded text is never longer than the row's stored bytes (a length
  // byte and the text of each cell); the room it does not fill is never
  // touched. A record that reaches no code cell still has it placed: in
  // the header's last code column, never over the first column.
  if (folded->size() < row.stored()) folded->Resize(row.stored());
  char* out = folded->data();
  size_t code_column = layout.last_code_column;
  const size_t named = std::min(layout.classes.size(), row.size());
  csv::Row::const_iterator cell = row.begin();
  for (size_t i = 0; i < named; ++i, ++cell) {
    if (layout.classes[i] == ColumnClass::kCode) {
      code_column = i;
      out = Fold('"', *cell, out);
    } else if (layout.classes[i] == ColumnClass::kSpillOver) {
      out = Fold(',', *cell, out);
    }
  }
  // A cell beyond the names has none: it is spill-over.
  for (; cell != row.end(); ++cell) out = Fold(',', *cell, out);

  // The trimmed ordinary cells at their positions, the folded text in its
  // column, nothing elsewhere.
  const std::string_view folded_text(folded->data(), out - folded->data());
  const size_t reached = std::min(layout.width, row.size());
  cell = row.begin();
  size_t i = 0;
  for (; i < reached; ++i, ++cell) {
    record.Add(i == code_column                              ? folded_text
               : layout.classes[i] == ColumnClass::kOrdinary ? text::Trim(*cell)
                                                             : std::string_view());
  }
  for (; i < layout.width; ++i) record.Add(i == code_column ? folded_text : std::string_view());
  record.End();
}

void FoldTransactionCodes(platform::Env& env, HeaderDetection detection, csv::Reader& reader,
                          csv::Writer& writer) {
  const FoldLayout layout = LayOutFold(detection.headerRow, detection.transformedHeaderRow);
  WriteRow(env, writer, detection.headerRow);
  detection.ReleaseRows();  // the layout holds what they told
  csv::ByteBuffer folded;
  OutputRecord record(env, writer);
  csv::Row row;
  while (ReadNonBlankRow(env, reader, &row)) FoldRecord(layout, row, &folded, record);
}

}  // namespace trellisk::convert
