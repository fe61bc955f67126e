#ifndef TRELLISK_CONVERT_CONVERT_FILE_H_
#define TRELLISK_CONVERT_CONVERT_FILE_H_

#include <cstddef>
#include <optional>

#include "configparser/text_map.h"
#include "platform/env.h"

namespace trellisk::convert {

// What the first bytes of an input say it is, where that is no CSV text.
// Such a file is converted all the same, as the bytes it is.
enum class InputKind {
  kText,
  kWorkbook,  // a zip container (PK 03 04), as spreadsheet workbooks are
  kUtf16,     // a UTF-16 byte-order mark (FF FE or FE FF)
};

// The conversion that ran.
enum class Mode { kCopy, kFold, kPivot };

// What the user is told about a converted file beyond its success line.
struct ConvertReport {
  Mode mode = Mode::kCopy;
  InputKind kind = InputKind::kText;
  // The header search read rows and found no record_id column: the rows it
  // read before the header reach no output (the first 10 rows of a longer
  // file, every row of a shorter one), and a questionnaire's answers are
  // not told apart by patient.
  bool no_record_id = false;
  // ';' or '\t' when no_record_id is set, no row the search read had more
  // than one cell and some cell held that byte (the more often found one):
  // the file separates its cells with it, not with commas. 0 otherwise.
  char other_separator = 0;
  // Pivot only: the data rows that had a non-blank cell beyond the header
  // record's width, a cell the output has no place for.
  size_t rows_wider_than_header = 0;
};

// Told how many times the conversion reads its input through, once the
// header search has chosen the mode: twice for a questionnaire, else once.
class ReadingsListener {
 public:
  virtual ~ReadingsListener() = default;
  virtual void Readings(int n) = 0;
};

// Converts one input file into one output file: finds the header row, then
// pivots a questionnaire answer list, folds a transaction list or copies any
// other table. An input that begins with the UTF-8 signature EF BB BF gives
// an output that begins with it too; the signature is no part of the first
// cell. Both files are left open for the caller to close. A read failure of
// the input (other than its end), a failed rewind and a failed write or
// flush of the output end the process through FatalErr with the failing
// operation's own text; rows flushed before stay in the output. `listener`,
// if any, hears how many readings the mode makes before it makes them.
ConvertReport ConvertFile(platform::Env& env, platform::InputFile& csvFile,
                          platform::OutputFile& outgoingFile,
                          const std::optional<configparser::TextMap>& questionnaireColumnMaps,
                          ReadingsListener* listener = nullptr);

}  // namespace trellisk::convert

#endif  // TRELLISK_CONVERT_CONVERT_FILE_H_
