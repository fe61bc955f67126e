#include "convert/convert_file.h"

#include <string>
#include <utility>

#include "convert/copy_rows.h"
#include "convert/fold_transaction_codes.h"
#include "convert/header_detection.h"
#include "convert/pivot_questionnaire.h"
#include "convert/row_io.h"
#include "csv/reader.h"
#include "csv/writer.h"
#include "text/utf8.h"

namespace trellisk::convert {

ConvertReport ConvertFile(platform::Env& env, platform::InputFile& csvFile,
                          platform::OutputFile& outgoingFile,
                          const std::optional<configparser::TextMap>& questionnaireColumnMaps,
                          ReadingsListener* listener) {
  csv::Reader reader(&csvFile);
  csv::Writer writer(&outgoingFile);
  ConvertReport report;
  EntryFacts facts;
  facts.directory = csvFile.IsDirectory();
  // The output of an input that begins with the UTF-8 signature begins with
  // it too, ahead of the first record, which the copy writes before it reads
  // anything: so the start of the input is looked at first. It is kept, as
  // the pivot's rewind ends the reader's view of it.
  const std::string start(ReadFirstBytes(env, reader));
  if (start.starts_with(text::kUtf8Signature)) writer.WriteSignature();
  facts.start = start;

  HeaderDetection detection = DetectHeader(env, reader, questionnaireColumnMaps, &facts.searched);
  facts.record_id_found = detection.patientIdExists;
  facts.search_reads = detection.rowWithHeader;
  if (listener != nullptr) listener->Readings(detection.questionnaireFile ? 2 : 1);
  // A file marked both ways is pivoted. The mode takes the record, so that
  // it can let go of the header's rows once it is done with them.
  if (detection.questionnaireFile) {
    facts.mode = Mode::kPivot;
    report.rows_wider_than_header = PivotQuestionnaire(env, std::move(detection), reader, writer);
  } else if (detection.transactionCodeFile) {
    facts.mode = Mode::kFold;
    FoldTransactionCodes(env, std::move(detection), reader, writer);
  } else {
    CopyRows(env, std::move(detection), reader, writer);
  }
  report.finding = FindingOf(facts);
  return report;
}

}  // namespace trellisk::convert
