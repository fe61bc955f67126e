#include "convert/header_detection.h"

#include <string>
#include <string_view>

#include "configparser/column_names.h"
#include "convert/row_io.h"
#include "text/lower_case.h"
#include "text/trim.h"

namespace trellisk::convert {

Mode ModeOf(const HeaderDetection& detection) {
  if (detection.questionnaireFile) return Mode::kPivot;
  if (detection.transactionCodeFile) return Mode::kFold;
  return Mode::kCopy;
}

namespace {

// Names the cells of `rowRead` into d->transformedHeaderRow, counts its
// non-blank cells and marks the names it holds. Returns its width up to and
// including its last non-blank cell.
size_t ExamineRow(const csv::Row& rowRead, const configparser::TextMap& column_map,
                  std::string* clean_element, HeaderDetection* d) {
  d->transformedHeaderRow.clear();
  d->nonblankHeaderCount = 0;
  size_t header_width = 0;  // cells up to and including the last non-blank one
  size_t seen = 0;          // cells examined so far
  for (const std::string_view cell : rowRead) {
    const std::string_view element = text::Trim(cell);
    ++seen;
    if (!element.empty()) {
      ++d->nonblankHeaderCount;
      header_width = seen;
    }
    text::LowerCase(element, clean_element);
    // One lookup per cell: a mapped value is taken as it is.
    const auto it = column_map.find(*clean_element);
    const std::string_view name = it != column_map.end() && !it->second.empty()
                                      ? std::string_view(it->second)
                                      : std::string_view(*clean_element);
    d->transformedHeaderRow.push_back(name);
    if (name == configparser::kRecordId) d->patientIdExists = true;
    if (name == configparser::kQuestionName) d->questionnaireFile = true;
    if (name == configparser::kTransactionCodes) d->transactionCodeFile = true;
  }
  return header_width;
}

}  // namespace

HeaderDetection DetectHeader(platform::Env& env, csv::Reader& reader,
                             const std::optional<configparser::TextMap>& questionnaireColumnMaps,
                             SearchedRows* searched) {
  HeaderDetection d;
  if (!questionnaireColumnMaps) return d;

  // Each row is read where the header row is kept, so a long header row is
  // held once: the found one is cut to its width rather than copied.
  csv::Row& rowRead = d.headerRow;
  std::string clean_element;
  while (true) {
    ++d.rowWithHeader;
    if (!ReadRow(env, reader, &rowRead)) {
      d.headerRow.clear();
      d.nonblankHeaderCount = 0;
      return d;
    }
    searched->Add(rowRead);
    const size_t header_width = ExamineRow(rowRead, *questionnaireColumnMaps, &clean_element, &d);
    if (d.patientIdExists || d.rowWithHeader >= kMaxHeaderSearchRows) {
      d.headerRow.Truncate(header_width);
      return d;
    }
  }
}

}  // namespace trellisk::convert
