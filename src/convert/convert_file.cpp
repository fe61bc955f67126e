#include "convert/convert_file.h"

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
namespace {

// Converts the rows after the header by `mode`, which takes the record so
// that it can let go of the header's rows once it is done with them. The
// listener hears first how many times the mode reads the input through.
// Returns what the pivot lost; nothing for the other modes.
PivotLosses RunMode(platform::Env& env, Mode mode, HeaderDetection detection, csv::Reader& reader,
                    csv::Writer& writer, ReadingsListener* listener) {
  switch (mode) {
    case Mode::kPivot:
      if (listener != nullptr) listener->Readings(2);
      return PivotQuestionnaire(env, std::move(detection), reader, writer);
    case Mode::kFold:
      if (listener != nullptr) listener->Readings(1);
      FoldTransactionCodes(env, std::move(detection), reader, writer);
      return {};
    case Mode::kCopy:
      if (listener != nullptr) listener->Readings(1);
      CopyRows(env, std::move(detection), reader, writer);
      return {};
  }
  return {};
}

}  // namespace

ConvertReport ConvertFile(platform::Env& env, platform::InputFile& csvFile,
                          platform::OutputFile& outgoingFile,
                          const std::optional<configparser::TextMap>& questionnaireColumnMaps,
                          ReadingsListener* listener) {
  csv::Reader reader(&csvFile);
  csv::Writer writer(&outgoingFile);
  EntryFacts facts;
  // The output of an input that begins with the UTF-8 signature begins with
  // it too, ahead of the first record, which the copy writes before it reads
  // anything: so the start of the input is looked at first.
  if (ReadFirstBytes(env, reader).starts_with(text::kUtf8Signature)) writer.WriteSignature();

  HeaderDetection detection = DetectHeader(env, reader, questionnaireColumnMaps, &facts.searched);
  facts.record_id_found = detection.patientIdExists;
  facts.search_reads = detection.rowWithHeader;
  facts.mode = ModeOf(detection);
  facts.header = HeaderNames::Of(detection.transformedHeaderRow);
  facts.pivot = RunMode(env, facts.mode, std::move(detection), reader, writer, listener);
  return ConvertReport{FindingsOf(facts), std::move(facts.pivot)};
}

}  // namespace trellisk::convert
