#include "convert/convert_file.h"

#include "convert/copy_rows.h"
#include "convert/fold_transaction_codes.h"
#include "convert/header_detection.h"
#include "convert/pivot_questionnaire.h"
#include "csv/reader.h"
#include "csv/writer.h"
#include "loghelper/fatal.h"

namespace trellisk::convert {

ConvertReport ConvertFile(platform::Env& env, platform::InputFile& csvFile,
                          platform::OutputFile& outgoingFile,
                          const std::optional<configparser::TextMap>& questionnaireColumnMaps) {
  csv::Reader reader(&csvFile);
  csv::Writer writer(&outgoingFile);
  // The output of an input that begins with the UTF-8 signature begins with
  // it too, ahead of the first record, which the copy writes before it reads
  // anything: so the start of the input is looked at first.
  bool signature = false;
  loghelper::FatalErr(env, reader.StartsWithSignature(&signature));
  if (signature) writer.WriteSignature();
  const HeaderDetection detection = DetectHeader(env, reader, questionnaireColumnMaps);
  // A file marked both ways is pivoted.
  if (detection.questionnaireFile) {
    PivotQuestionnaire(env, detection, reader, writer);
  } else if (detection.transactionCodeFile) {
    FoldTransactionCodes(env, detection, reader, writer);
  } else {
    CopyRows(env, detection, reader, writer);
  }
  // The search's last read returned the header (or met the end of input);
  // the reads before it returned rows that no mode writes. None of them
  // counts when the column map is absent, as nothing was read.
  ConvertReport report;
  report.rowsDroppedWithoutRecordId = !detection.patientIdExists && detection.rowWithHeader > 1;
  return report;
}

}  // namespace trellisk::convert
