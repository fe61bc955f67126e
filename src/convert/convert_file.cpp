#include "convert/convert_file.h"

#include <string_view>

#include "convert/copy_rows.h"
#include "convert/fold_transaction_codes.h"
#include "convert/header_detection.h"
#include "convert/pivot_questionnaire.h"
#include "convert/row_io.h"
#include "csv/reader.h"
#include "csv/writer.h"
#include "text/utf8.h"

namespace trellisk::convert {
namespace {

InputKind KindOf(std::string_view start) {
  if (start.starts_with("PK\x03\x04")) return InputKind::kWorkbook;
  if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF")) return InputKind::kUtf16;
  return InputKind::kText;
}

// The separator that a file without a record_id column seems to use instead
// of commas, going by the rows the search read; 0 when it shows none.
char OtherSeparator(const HeaderDetection& detection) {
  if (detection.widest_searched_row > 1) return 0;
  if (detection.cells_with_semicolon == 0 && detection.cells_with_tab == 0) return 0;
  return detection.cells_with_semicolon >= detection.cells_with_tab ? ';' : '\t';
}

}  // namespace

ConvertReport ConvertFile(platform::Env& env, platform::InputFile& csvFile,
                          platform::OutputFile& outgoingFile,
                          const std::optional<configparser::TextMap>& questionnaireColumnMaps) {
  csv::Reader reader(&csvFile);
  csv::Writer writer(&outgoingFile);
  ConvertReport report;
  // The output of an input that begins with the UTF-8 signature begins with
  // it too, ahead of the first record, which the copy writes before it reads
  // anything: so the start of the input is looked at first.
  const std::string_view start = ReadFirstBytes(env, reader);
  if (start.starts_with(text::kUtf8Signature)) writer.WriteSignature();
  report.kind = KindOf(start);

  const HeaderDetection detection = DetectHeader(env, reader, questionnaireColumnMaps);
  // A file marked both ways is pivoted.
  if (detection.questionnaireFile) {
    report.mode = Mode::kPivot;
    report.rows_wider_than_header = PivotQuestionnaire(env, detection, reader, writer);
  } else if (detection.transactionCodeFile) {
    report.mode = Mode::kFold;
    FoldTransactionCodes(env, detection, reader, writer);
  } else {
    CopyRows(env, detection, reader, writer);
  }
  // The search's last read returned the header (or met the end of input);
  // the reads before it returned rows that no mode writes. None of them
  // counts when the column map is absent, as nothing was read.
  report.no_record_id = !detection.patientIdExists && detection.rowWithHeader > 1;
  if (report.no_record_id) report.other_separator = OtherSeparator(detection);
  return report;
}

}  // namespace trellisk::convert
