#ifndef TRELLISK_CONVERT_HEADER_DETECTION_H_
#define TRELLISK_CONVERT_HEADER_DETECTION_H_

#include <cstddef>
#include <optional>

#include "configparser/text_map.h"
#include "convert/finding.h"
#include "convert/mode.h"
#include "csv/reader.h"
#include "csv/row.h"
#include "platform/env.h"

namespace trellisk::convert {

// What the header search found in one input file; handed to the chosen mode.
struct HeaderDetection {
  // The header row's cells as the reader returned them, up to and including
  // its last non-blank cell (blank: empty after trimming). Blank cells
  // between named cells stay; blank cells at the end drop out. Empty when
  // the search was skipped or ended at the end of input.
  csv::Row headerRow;
  // One name per cell of the last row examined, over that row's full width:
  // the cell trimmed and lower-cased, or the column map's non-empty value
  // for that text. Empty when no row was examined.
  csv::Row transformedHeaderRow;
  // The number of non-blank cells of the header row; 0 when the search was
  // skipped or ended at the end of input. Kept for what it records, but no
  // mode reads it: the header is cut by position (headerRow), since a count
  // would drop a named cell after a blank one.
  size_t nonblankHeaderCount = 0;
  // Reads the search made, the one that returned the header row or met the
  // end of input included (at most 11); 0 when the search was skipped.
  int rowWithHeader = 0;
  // Some examined name is "record_id", "question_name" or
  // "transaction_codes" (whole and case-sensitive); gathered over every row
  // examined, preamble rows included.
  bool patientIdExists = false;
  bool questionnaireFile = false;
  bool transactionCodeFile = false;

  // Lets go of headerRow and transformedHeaderRow, for a mode that has
  // taken what it needs of them, so that a long header line is not held
  // beside the long records that may follow it.
  void ReleaseRows() {
    headerRow = csv::Row();
    transformedHeaderRow = csv::Row();
  }
};

// The most rows the search examines; the last of them is taken as the header
// row whatever it holds.
inline constexpr int kMaxHeaderSearchRows = 11;

// The mode a file's header calls for: the pivot for a questionnaire (also
// one marked as a transaction list), else the fold for a transaction list,
// else the copy.
Mode ModeOf(const HeaderDetection& detection);

// Finds the header row among the first rows of `reader`: the first row with
// a cell named "record_id", or else the 11th row. With `questionnaireColumnMaps`
// absent nothing is read and the record is empty; a present but empty map
// still runs the search. Leaves `reader` just after the header row, or at
// the end of input. Every row read is added to `*searched`, which the
// record has no use for. A width error is ignored; a failure of the input
// file ends the process through FatalErr.
HeaderDetection DetectHeader(platform::Env& env, csv::Reader& reader,
                             const std::optional<configparser::TextMap>& questionnaireColumnMaps,
                             SearchedRows* searched);

}  // namespace trellisk::convert

#endif  // TRELLISK_CONVERT_HEADER_DETECTION_H_
